#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "backend/gtk/page_channel.hpp"
#include "backend/gtk/web_context.hpp"
#include "backend/gtk/window_host.hpp"
#include "vexil/backend.hpp"
#include "vexil/config.hpp"
#include "vexil/json.hpp"
#include "vexil/window.hpp"

namespace vexil::gtk {

// One window and its web view; used on the GTK thread only. GTK owns both widgets; the record
// lives as long as anything still holds a signal connection to it (a late signal never reaches a
// freed record), and from the moment the window is destroyed it has no widgets and no host.
class NativeWindow : public std::enable_shared_from_this<NativeWindow> {
    struct Token {};

  public:
    // Creates the window of `config` with its web view, registers it with `host` and starts
    // loading its page. Every view is related to the first live one, so that one web process
    // serves them all.
    static std::expected<WindowRef, std::string> create(WindowHost& host, const WebContext& web,
                                                        const WindowConfig& config,
                                                        const std::string& init_script);

    NativeWindow(Token, WindowHost& host, const WindowConfig& config);
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    const std::string& label() const { return label_; }
    // Null once the window is destroyed.
    WebKitWebView* view() const { return view_; }

    // Queues a protocol message for the page, to go with the others of this turn of the loop;
    // false when there is no page to take it.
    bool queue(const Json& message);
    // Hands the queued messages to the page as one script.
    void flush();

    // Carries out one operation; nothing once the window is destroyed.
    void apply(const WindowOp& op);
    // What the window shows now, sizes and positions in device pixels; none once destroyed.
    std::optional<WindowState> state() const;
    // The monitor that holds the window, in device pixels; none when GDK knows none.
    std::optional<MonitorInfo> monitor() const;

    // Gives the window a new web view in place of one whose web process has ended, loading the
    // page the old one showed. A reload would give each view a web process of its own; a new
    // view shares the first live view's.
    void replace_view(const WebContext& web);

    // Destroys the window (reported like any other end) unless it is gone already.
    void destroy();

  private:
    struct Apply;          // window operations (window_ops.cpp)
    struct WindowSignals;  // the window's signals (window_state.cpp)
    struct ViewSignals;    // the web view's signals (view_signals.cpp)

    // The last mouse button press on the web view: a system move started from the page
    // continues that press.
    struct PointerPress {
        guint button = 0;
        gint x_root = 0;
        gint y_root = 0;
        guint32 time = 0;
    };

    // A new view for this window, related to the first live window's view unless that is the
    // one being replaced.
    WebKitWebView* make_view(const WebContext& web, WebKitUserContentManager* content) const;

    // Connects `callback` to `signal` of `instance` with a counted reference to this record as
    // its data, released when the handler goes away (with the instance).
    void connect(gpointer instance, const char* signal, GCallback callback);
    // The record behind a handler's data.
    static NativeWindow& from(gpointer data);

    void connect_window_signals();
    // The view's signals and the page's messages (through `content`).
    void connect_view_signals(WebKitUserContentManager* content, bool automation);
    // The part of those that belongs to the view itself, for a view that replaces another in
    // the same window and with the same content manager.
    void connect_web_view_signals(bool automation);

    std::string label_;
    WindowHost* host_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    // The page the view was made for; a view that replaces a dead one loads it again (WebKit
    // forgets a view's address when its web process ends).
    std::string page_uri_;
    bool resizable_;
    std::optional<PointerPress> last_press_;
    // Where a hidden window will be shown again; GTK forgets the place of an unmapped window.
    std::optional<std::pair<gint, gint>> hidden_position_;
    // From the window-state events; GTK has no getter for these.
    bool iconified_ = false;
    bool maximized_ = false;
    bool fullscreen_ = false;
    // What was last asked of the window manager: X11 cannot tell whether it keeps a window above.
    bool keep_above_;
    // Protocol messages for the page, handed over together at the end of the loop's turn (see
    // GtkBackend::deliver). Those meant for a document the page has left go to the new one,
    // whose client knows none of their numbers.
    Outbox outbox_;
    std::optional<PhysicalSize> reported_size_;
    std::optional<PhysicalPosition> reported_position_;
};

}  // namespace vexil::gtk
