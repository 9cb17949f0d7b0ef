#include "backend/gtk/transparency.hpp"

#include "backend/gtk/gtk_thread.hpp"

namespace vexil::gtk {
namespace {

// Behind white text and a coloured disc alike: dark enough to read the one, neutral beside
// the other.
constexpr GdkRGBA kOpaqueFallback{48.0 / 255, 48.0 / 255, 48.0 / 255, 1};
constexpr GdkRGBA kClear{0, 0, 0, 0};

// Whether a compositor blends the window's alpha channel with what lies below it.
bool blended(GtkWidget* window) {
    GdkScreen* const screen = gtk_widget_get_screen(window);
    GdkVisual* const rgba = gdk_screen_get_rgba_visual(screen);
    return rgba != nullptr && gtk_widget_get_visual(window) == rgba &&
           gdk_screen_is_composited(screen);
}

// Runs after the web view has drawn: where no compositor blends the window with the desktop,
// fills in the opaque fallback behind whatever the page left clear. The page's own background
// stays clear for good, since the web view does not take a change from an opaque background
// to a clear one while it lives.
gboolean on_draw_after(GtkWidget* window, cairo_t* cr, gpointer) {
    if (blended(window)) return FALSE;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    gdk_cairo_set_source_rgba(cr, &kOpaqueFallback);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

// Connected with the window as its object, so GLib drops the handler when the window goes.
void on_composited_changed(GdkScreen*, gpointer window) {
    VEXIL_ASSERT_GTK_THREAD();
    gtk_widget_queue_draw(GTK_WIDGET(window));
}

}  // namespace

void make_transparent(GtkWindow* window, WebKitWebView* view) {
    VEXIL_ASSERT_GTK_THREAD();
    GtkWidget* const widget = GTK_WIDGET(window);
    GdkScreen* const screen = gtk_widget_get_screen(widget);
    if (GdkVisual* const visual = gdk_screen_get_rgba_visual(screen)) {
        gtk_widget_set_visual(widget, visual);
    }
    gtk_widget_set_app_paintable(widget, TRUE);
    webkit_web_view_set_background_color(view, &kClear);
    g_signal_connect_after(window, "draw", G_CALLBACK(on_draw_after), nullptr);
    g_signal_connect_object(screen, "composited-changed", G_CALLBACK(on_composited_changed), window,
                            GConnectFlags{});
}

}  // namespace vexil::gtk
