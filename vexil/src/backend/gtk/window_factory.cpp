/*
 * Creates a window record with its GTK window and web view, and replaces the view of an existing
 * record. Both paths go through one helper that decides whether the new view joins another view's
 * web process or starts from the shared context. Creation fills the record, registers it in the
 * host's map and order list, connects signals and then loads the page. Replacement keeps the GTK
 * window, the content manager and the stored address, and changes only the view.
 */
#include "backend/gtk/window_factory.hpp"

#include "backend/gtk/gobject_ptr.hpp"
#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/ipc_script.hpp"
#include "backend/gtk/transparency.hpp"
#include "backend/gtk/view_signals.hpp"
#include "backend/gtk/web_context.hpp"
#include "backend/gtk/window_flags.hpp"
#include "backend/gtk/window_signals.hpp"

namespace vexil::gtk {
namespace {

// Related to the first live window's view (unless that is the view being replaced), so that
// one web process serves every page.
WebKitWebView* make_view(WindowHost& host, const ViewShared& shared,
                         WebKitUserContentManager* content,
                         const NativeWindow* replacing = nullptr) {
    // A related view already brings its web context, so either "related-view" or "web-context" is
    // set, never both. They are construct-only properties and cannot be changed on a finished
    // view.
    WindowRef related = host.first();
    if (related.get() == replacing) related = nullptr;
    // Floating reference: the window's container sinks it.
    return WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "settings", shared.settings, "user-content-manager", content,
        "is-controlled-by-automation", host.automation ? TRUE : FALSE,
        related ? "related-view" : "web-context",
        related ? static_cast<gpointer>(related->view) : static_cast<gpointer>(shared.context),
        nullptr));
}

}  // namespace

std::expected<WindowRef, std::string> create_native_window(WindowHost& host,
                                                           const ViewShared& shared,
                                                           const WindowConfig& config,
                                                           const std::string& init_script) {
    VEXIL_ASSERT_GTK_THREAD();
    // Refusing a duplicate here also keeps the map and the order list in step: emplace() below
    // would keep the old window while push_back() listed the label twice.
    if (host.find(config.label)) {
        return std::unexpected("a window labelled \"" + config.label + "\" already exists");
    }
    const auto content = adopt(webkit_user_content_manager_new());
    // WebKit copies the source, so the temporary string may end with this statement. The script
    // runs before the page's own scripts and not in subframes; the two null lists leave it
    // unrestricted by address.
    WebKitUserScript* const script = webkit_user_script_new(
        ipc_script(config.label, init_script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    // The manager holds its own reference to the script, so the one from its creation is given up
    // here.
    webkit_user_script_unref(script);

    auto window = std::make_shared<NativeWindow>();
    window->label = config.label;
    window->resizable = config.resizable;
    window->keep_above = config.always_on_top;
    window->host = &host;
    window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The window is not in the host yet, so first() cannot return it with its view still null, and
    // no view needs to be excluded.
    window->view = make_view(host, shared, content.get());
    GtkWindow* const win = window->window;
    WebKitWebView* const view = window->view;

    apply_window_config(win, config);
    if (config.transparent) make_transparent(win, view);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    // Showing the child puts nothing on screen until the top-level window is shown, but without it
    // the window would later open empty.
    gtk_widget_show(GTK_WIDGET(view));

    host.windows.emplace(config.label, window);
    host.order.push_back(config.label);
    connect_window_signals(window);
    connect_view_signals(window, content.get());

    window->page_uri = std::string(kOrigin) + (config.url.starts_with('/') ? "" : "/") + config.url;
    // Loading does not wait for the window to be shown, so a window configured as hidden loads its
    // page too.
    webkit_web_view_load_uri(view, window->page_uri.c_str());
    if (config.visible) gtk_widget_show(GTK_WIDGET(win));
    return window;
}

void replace_view(WindowHost& host, const ViewShared& shared, const WindowRef& window) {
    VEXIL_ASSERT_GTK_THREAD();
    WebKitWebView* const old = window->view;
    if (window->window == nullptr || old == nullptr) return;
    // The content manager carries the page scripts and the message handler over to the new view.
    const auto content = GObjectPtr<WebKitUserContentManager>(
        WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(old))));
    // Read before the old view goes, so that a transparent window keeps its clear background; a
    // new view would start with an opaque one.
    GdkRGBA background{};
    webkit_web_view_get_background_color(old, &background);

    WebKitWebView* const view = make_view(host, shared, content.get(), window.get());
    // The container may hold the last reference to the old view, so the record must not point at
    // it during the removal.
    window->view = nullptr;
    gtk_container_remove(GTK_CONTAINER(window->window), GTK_WIDGET(old));
    window->view = view;
    gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(view));
    webkit_web_view_set_background_color(view, &background);
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    connect_web_view_signals(window);
    // Loads the address stored at creation, not one the page may have moved to since.
    webkit_web_view_load_uri(view, window->page_uri.c_str());
}

}  // namespace vexil::gtk
