#include "backend/gtk/window_flags.hpp"

#include <cmath>

namespace vexil::gtk {
namespace {

gint logical(double value) { return static_cast<gint>(std::lround(value)); }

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

}  // namespace vexil::gtk
