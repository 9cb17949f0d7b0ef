/*
 * Finds the monitor under a window by way of its GDK window, then converts what GDK reports into
 * device pixels. A missing window, GDK window or monitor ends the search with nullopt.
 */
#include "backend/gtk/monitor.hpp"

#include "backend/gtk/gtk_thread.hpp"

namespace vexil::gtk {

std::optional<MonitorInfo> monitor_of(const NativeWindow& window) {
    VEXIL_ASSERT_GTK_THREAD();
    if (window.window == nullptr) return std::nullopt;
    GtkWidget* const widget = GTK_WIDGET(window.window);
    // A window that was never shown has no GDK window yet; realizing it does not map it.
    gtk_widget_realize(widget);
    GdkWindow* const gdk_window = gtk_widget_get_window(widget);
    if (gdk_window == nullptr) return std::nullopt;
    GdkMonitor* const monitor =
        gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), gdk_window);
    if (monitor == nullptr) return std::nullopt;

    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    const gint scale = gdk_monitor_get_scale_factor(monitor);
    const char* const model = gdk_monitor_get_model(monitor);
    // GDK gives geometry in application pixels, so size and position are both multiplied by the
    // scale: 1280x720 at x 1280 with scale 2 becomes 2560x1440 at x 2560. A monitor without a
    // model gets an empty name.
    return MonitorInfo{
        .name = model != nullptr ? model : "",
        .size = {static_cast<std::uint32_t>(geometry.width * scale),
                 static_cast<std::uint32_t>(geometry.height * scale)},
        .position = {geometry.x * scale, geometry.y * scale},
        .scale_factor = static_cast<double>(scale),
    };
}

}  // namespace vexil::gtk
