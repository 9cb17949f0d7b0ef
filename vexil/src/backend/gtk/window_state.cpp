#include "backend/gtk/window_state.hpp"

#include <algorithm>
#include <cstdint>

#include "backend/gtk/gtk_thread.hpp"

namespace vexil::gtk {
namespace {

PhysicalSize device(gint width, gint height, gint scale) {
    return {static_cast<std::uint32_t>(std::max(width, 0) * scale),
            static_cast<std::uint32_t>(std::max(height, 0) * scale)};
}

// Client area and frame. A window that was never shown has no GDK window: GTK's own idea of its
// place stands for both, and the frame is taken to be the client area.
void read_geometry(GtkWindow* window, gint scale, WindowState& state) {
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(window, &width, &height);
    state.inner_size = device(width, height, scale);

    GdkWindow* const gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window == nullptr) {
        gint x = 0;
        gint y = 0;
        gtk_window_get_position(window, &x, &y);
        state.inner_position = state.outer_position = {x * scale, y * scale};
        state.outer_size = state.inner_size;
        return;
    }
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    state.inner_position = {x * scale, y * scale};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    state.outer_position = {frame.x * scale, frame.y * scale};
    state.outer_size = device(frame.width, frame.height, scale);
}

}  // namespace

std::optional<WindowState> state_of(const NativeWindow& window) {
    VEXIL_ASSERT_GTK_THREAD();
    if (window.window == nullptr) return std::nullopt;
    GtkWindow* const win = window.window;
    const gint scale = gtk_widget_get_scale_factor(GTK_WIDGET(win));
    const char* const title = gtk_window_get_title(win);
    WindowState state{
        .title = title != nullptr ? title : "",
        .visible = gtk_widget_get_visible(GTK_WIDGET(win)) != FALSE,
        .minimized = window.iconified,
        .maximized = window.maximized,
        .fullscreen = window.fullscreen,
        .focused = gtk_window_is_active(win) != FALSE,
        .always_on_top = window.keep_above,
        .scale_factor = static_cast<double>(scale),
    };
    read_geometry(win, scale, state);
    return state;
}

}  // namespace vexil::gtk
