#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/backend.hpp"
#include "vexil/window.hpp"

namespace vexil::gtk {

struct WindowHost;

// The last mouse button press on a window's web view: a system move started from the page
// continues that press.
struct ButtonPress {
    guint button = 0;
    gint x_root = 0;
    gint y_root = 0;
    guint32 time = 0;
};

// One window and its web view. GTK owns both widgets; the record lives as long as anything still
// holds a signal connection to it, and `host` is null from the moment the window is destroyed.
struct NativeWindow {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // The page the view was made for; a view that replaces a dead one loads it again (WebKit
    // forgets a view's address when its web process ends).
    std::string page_uri;
    bool resizable = true;
    std::optional<ButtonPress> last_press;
    // Where a hidden window will be shown again; GTK forgets the place of an unmapped window.
    std::optional<std::pair<gint, gint>> hidden_position;
    // From the window-state events; GTK has no getter for these.
    bool iconified = false;
    bool maximized = false;
    bool fullscreen = false;
    // What was last asked of the window manager: X11 cannot tell whether it keeps a window above.
    bool keep_above = false;
    // Protocol messages for the page, handed over together at the end of the loop's turn (see
    // GtkBackend::deliver); dropped with the document they were meant for.
    std::string outbox;
    std::optional<PhysicalSize> reported_size;
    std::optional<PhysicalPosition> reported_position;
    WindowHost* host = nullptr;
};
using WindowRef = std::shared_ptr<NativeWindow>;

// What windows report to: the core's callbacks and the table of live windows.
struct WindowHost {
    BackendEvents events;
    // The web process of a window's view has ended.
    std::function<void(const NativeWindow&, WebKitWebProcessTerminationReason)> web_process_ended;
    bool automation = false;
    std::map<std::string, WindowRef, std::less<>> windows;
    std::vector<std::string> order;  // labels in creation order

    WindowRef find(std::string_view label) const;
    // The first live window in creation order ("main" in the application's table).
    WindowRef first() const;
    void forget(const std::string& label);
};

}  // namespace vexil::gtk
