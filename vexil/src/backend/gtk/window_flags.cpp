#include "backend/gtk/window_flags.hpp"

#include <cmath>

namespace vexil::gtk {
namespace {

gint logical(double value) { return static_cast<gint>(std::lround(value)); }

}  // namespace

void hold_size(GtkWindow* window, gint width, gint height) {
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    gtk_window_set_geometry_hints(
        window, nullptr, &hints,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void apply_window_config(GtkWindow* window, const WindowConfig& config) {
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, logical(config.width), logical(config.height));
    // GTK gives a window that is not resizable its web view's natural size, which follows the
    // page's content (a full floating clock page made its 150-pixel window 200 pixels). Such a
    // window stays resizable for GTK and is held at its size by geometry hints instead, which
    // keep the user from resizing it all the same.
    gtk_window_set_resizable(window, TRUE);
    if (!config.resizable) hold_size(window, logical(config.width), logical(config.height));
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

}  // namespace vexil::gtk
