/*
 * Turns GTK's signals for one window into events for the core. The handlers get the window's
 * record back from their data pointer, update the flags or last reported values kept there, and
 * pass changes on through report. Sizes and positions are scaled to device pixels and sent only
 * when they differ from the last ones reported. Once on_destroy has cleared the host pointer,
 * report sends nothing more for that window.
 */
#include "backend/gtk/window_signals.hpp"

#include <algorithm>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/signal_connect.hpp"

namespace vexil::gtk {
namespace {

void report(NativeWindow& w, const WindowEvent& event) {
    if (w.host != nullptr && w.host->events.window_event)
        w.host->events.window_event(w.label, event);
}

// GTK counts in logical units, so 800 x 600 at scale 2 becomes 1600 x 1200. Negative lengths are
// clamped to 0 first, since the cast to unsigned would turn them into huge values.
PhysicalSize to_device(gint width, gint height, gint scale) {
    return {static_cast<std::uint32_t>(std::max(width, 0) * scale),
            static_cast<std::uint32_t>(std::max(height, 0) * scale)};
}

void report_size(NativeWindow& w, PhysicalSize size) {
    if (w.reported_size && w.reported_size->width == size.width &&
        w.reported_size->height == size.height) {
        return;
    }
    // Stored before the report, so that a size signal raised while the core handles the event is
    // compared with the new value.
    w.reported_size = size;
    report(w, ev::Resized{size});
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    NativeWindow& w = record(data);
    const gint scale = gtk_widget_get_scale_factor(widget);
    // While iconified the size stays reported as 0 x 0 until the window comes back.
    if (!w.iconified) report_size(w, to_device(event->width, event->height, scale));
    gint x = 0;
    gint y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    const PhysicalPosition position{x * scale, y * scale};
    if (!w.reported_position || w.reported_position->x != position.x ||
        w.reported_position->y != position.y) {
        w.reported_position = position;
        report(w, ev::Moved{position});
    }
    return FALSE;
}

gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    NativeWindow& w = record(data);
    const GdkWindowState state = event->new_window_state;
    w.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    w.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
    w.iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    report_size(w, w.iconified ? PhysicalSize{0, 0} : device_size(GTK_WINDOW(widget)));
    return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    report(record(data), ev::Focused{true});
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    report(record(data), ev::Focused{false});
    return FALSE;
}

// Reported, never prevented: closing a window destroys it.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    report(record(data), ev::CloseRequested{});
    // FALSE lets GTK go on to its default handling, which destroys the window and so leads to
    // on_destroy.
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    NativeWindow& w = record(data);
    WindowHost* const host = w.host;
    // A cleared host marks a destruction already handled, so a repeated destroy signal reports
    // nothing.
    if (host == nullptr) return;
    // Forget first: whatever the core does on this event must no longer find the window.
    host->forget(w.label);
    w.host = nullptr;
    w.window = nullptr;
    w.view = nullptr;
    // Uses the local copy because report would find w.host null by now. The record must outlive
    // forget, as its label is still read here.
    if (host->events.window_event) host->events.window_event(w.label, ev::Destroyed{});
}

}  // namespace

PhysicalSize device_size(GtkWindow* window) {
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(window, &width, &height);
    return to_device(width, height, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

void connect_window_signals(const WindowRef& window) {
    GtkWindow* const win = window->window;
    connect(win, "configure-event", G_CALLBACK(on_configure), window);
    connect(win, "window-state-event", G_CALLBACK(on_window_state), window);
    connect(win, "focus-in-event", G_CALLBACK(on_focus_in), window);
    connect(win, "focus-out-event", G_CALLBACK(on_focus_out), window);
    connect(win, "delete-event", G_CALLBACK(on_delete), window);
    connect(win, "destroy", G_CALLBACK(on_destroy), window);
}

}  // namespace vexil::gtk
