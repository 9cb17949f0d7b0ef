/*
 * Builds a top-level GTK window around a WebKit view, puts a fresh view in after a web process
 * ends, and passes queued messages to the page as script. Creation makes the record first, then
 * the widgets, registers the record with the host, connects the signals and loads the page last.
 * Signal handlers reach the record through a heap-held WindowRef that connect() makes and from()
 * reads back. Once creation is over the widget pointers can be null, so later methods test them
 * before use.
 */
#include "backend/gtk/window.hpp"

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/window_look.hpp"

namespace vexil::gtk {

std::expected<WindowRef, std::string> NativeWindow::create(WindowHost& host, const WebContext& web,
                                                           const WindowConfig& config,
                                                           const std::string& init_script) {
    VEXIL_ASSERT_GTK_THREAD();
    // Checked before any widget or record exists, so a refused label leaves nothing to undo.
    if (host.find(config.label)) {
        return std::unexpected("a window labelled \"" + config.label + "\" already exists");
    }
    const auto content = page_content(config.label, init_script);
    // The record has to be owned by a shared_ptr before any signal is connected, because connect()
    // calls shared_from_this().
    auto window = std::make_shared<NativeWindow>(Token{}, host, config);
    window->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    window->view_ = window->make_view(web, content.get());
    GtkWindow* const win = window->window_;
    WebKitWebView* const view = window->view_;

    apply_window_config(win, config);
    if (config.transparent) make_transparent(win, view);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));

    // Added only after make_view(), so the host's first window is an earlier one or none. The
    // signals follow before the load starts, so that no event of the load is missed.
    host.add(config.label, window);
    window->connect_window_signals();
    window->connect_view_signals(content.get(), web.automation());

    // Exactly one slash is supplied when missing: "a.html" and "/a.html" both give kOrigin +
    // "/a.html", and an empty url gives kOrigin + "/".
    window->page_uri_ =
        std::string(kOrigin) + (config.url.starts_with('/') ? "" : "/") + config.url;
    webkit_web_view_load_uri(view, window->page_uri_.c_str());
    if (config.visible) gtk_widget_show(GTK_WIDGET(win));
    return window;
}

NativeWindow::NativeWindow(Token, WindowHost& host, const WindowConfig& config)
    : label_(config.label),
      host_(&host),
      resizable_(config.resizable),
      keep_above_(config.always_on_top) {}

WebKitWebView* NativeWindow::make_view(const WebContext& web,
                                       WebKitUserContentManager* content) const {
    WindowRef related = host_->first();
    // True when the first window is replacing its own view; the new view then starts unrelated
    // instead of joining the one about to be removed.
    if (related.get() == this) related = nullptr;
    // Floating reference: the window's container sinks it.
    return web.new_view(content, related ? related->view_ : nullptr);
}

void NativeWindow::replace_view(const WebContext& web) {
    VEXIL_ASSERT_GTK_THREAD();
    WebKitWebView* const old = view_;
    if (window_ == nullptr || old == nullptr) return;
    // The content manager carries the page scripts and the message handler over to the new view.
    const auto content = GObjectPtr<WebKitUserContentManager>(
        WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(old))));
    GdkRGBA background{};
    webkit_web_view_get_background_color(old, &background);

    WebKitWebView* const view = make_view(web, content.get());
    // Null while the old view is taken out, so that a handler run by the removal finds no view
    // instead of a dying one.
    view_ = nullptr;
    gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(old));
    view_ = view;
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
    webkit_web_view_set_background_color(view, &background);
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    // Only the view's own handlers are connected again; those on the content manager survive with
    // it, and connecting them twice would handle each message twice.
    connect_web_view_signals(web.automation());
    webkit_web_view_load_uri(view, page_uri_.c_str());
}

bool NativeWindow::queue(const Json& message) {
    VEXIL_ASSERT_GTK_THREAD();
    if (view_ == nullptr) return false;
    outbox_.add(message);
    return true;
}

void NativeWindow::flush() {
    VEXIL_ASSERT_GTK_THREAD();
    const auto script = outbox_.take_script();
    if (!script || view_ == nullptr) return;
    // The length is passed explicitly, and with no callback the script's result or error goes
    // unreported.
    webkit_web_view_evaluate_javascript(view_, script->data(), static_cast<gssize>(script->size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void NativeWindow::destroy() {
    VEXIL_ASSERT_GTK_THREAD();
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void NativeWindow::connect(gpointer instance, const char* signal, GCallback callback) {
    // The closure owns this heap copy from release() on; GLib calls the lambda when the closure is
    // finalised, which drops the reference.
    auto data = std::make_unique<WindowRef>(shared_from_this());
    g_signal_connect_data(
        instance, signal, callback, data.release(),
        [](gpointer p, GClosure*) {
            const std::unique_ptr<WindowRef> owned(static_cast<WindowRef*>(p));
        },
        GConnectFlags{});
}

// Valid only for data that connect() attached, since the cast is unchecked.
NativeWindow& NativeWindow::from(gpointer data) { return **static_cast<WindowRef*>(data); }

}  // namespace vexil::gtk
