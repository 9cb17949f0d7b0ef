#include "backend/gtk/window_look.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "backend/gtk/gtk_thread.hpp"

namespace vexil::gtk {
namespace {

gint logical(double value) { return static_cast<gint>(std::lround(value)); }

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

void apply_window_config(GtkWindow* window, const WindowConfig& config) {
    gtk_window_set_title(window, config.title.c_str());
    // For a window the user cannot resize, GTK also holds it at this size. It would make such a
    // window 200 x 200 at least while its page reports no size of its own (a page that fills
    // its window exactly), unless the window asks for its size outright.
    gtk_window_set_default_size(window, logical(config.width), logical(config.height));
    gtk_window_set_resizable(window, config.resizable);
    if (!config.resizable) {
        gtk_widget_set_size_request(GTK_WIDGET(window), logical(config.width),
                                    logical(config.height));
    }
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_keep_below(window, config.always_on_bottom && !config.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    gtk_window_set_accept_focus(window, config.focusable);
    gtk_window_set_focus_on_map(window, config.focus && config.focusable);
    if (config.visible_on_all_workspaces) gtk_window_stick(window);
    if (config.x && config.y) {
        gtk_window_move(window, logical(*config.x), logical(*config.y));
    } else if (config.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
}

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

GObjectPtr<GdkPixbuf> icon_pixbuf(const Icon& icon) {
    constexpr std::uint32_t kMaxSide = 4096;
    if (icon.width == 0 || icon.height == 0 || icon.width > kMaxSide || icon.height > kMaxSide) {
        return nullptr;
    }
    const std::size_t stride = std::size_t{icon.width} * 4;
    const std::size_t size = stride * icon.height;
    if (icon.rgba.size() < size) return nullptr;
    // The icon's bytes belong to the caller; the pixbuf keeps its own copy for as long as GTK
    // holds it as the default icon.
    GBytes* const bytes = g_bytes_new(icon.rgba.data(), size);
    auto pixbuf = adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(stride)));
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace vexil::gtk
