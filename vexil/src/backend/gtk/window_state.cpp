/*
 * Follows one GTK window and answers questions about it. The handlers in WindowSignals write the
 * iconified, maximized and fullscreen flags into NativeWindow and report changes to the core;
 * state() later joins those flags with what GTK can be asked directly, and monitor() looks up the
 * screen the window is on. Sizes and positions are multiplied by the integer scale factor on the
 * way out. Once the destroy handler has cleared window_, both queries return nullopt.
 */
#include <algorithm>
#include <cstdint>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/window.hpp"

namespace vexil::gtk {
namespace {

// Clamps before the cast to unsigned: a width of -1 at scale 2 gives 0 and not 4294967294.
PhysicalSize device(gint width, gint height, gint scale) {
    return {static_cast<std::uint32_t>(std::max(width, 0) * scale),
            static_cast<std::uint32_t>(std::max(height, 0) * scale)};
}

// The window's current size in device pixels.
PhysicalSize device_size(GtkWindow* window) {
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(window, &width, &height);
    return device(width, height, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

// Client area and frame. A window that was never shown has no GDK window: GTK's own idea of its
// place stands for both, and the frame is taken to be the client area.
void read_geometry(GtkWindow* window, gint scale, WindowState& state) {
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(window, &width, &height);
    state.inner_size = device(width, height, scale);

    // The choice hangs on the GDK window, not on visibility: a hidden window that monitor() has
    // realized takes the second path.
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
    // The origin is the corner of the client area on the screen, while the frame extents take in
    // the window manager's decorations. At scale 2 a frame at (100, 50) is given as (200, 100).
    gdk_window_get_origin(gdk_window, &x, &y);
    state.inner_position = {x * scale, y * scale};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    state.outer_position = {frame.x * scale, frame.y * scale};
    state.outer_size = device(frame.width, frame.height, scale);
}

}  // namespace

// What GTK tells of the window: its state, kept here because GTK has no getter for some of it,
// and its changes, close requests and destruction, reported to the core.
struct NativeWindow::WindowSignals {
    static void report(const NativeWindow& w, const WindowEvent& event) {
        if (w.host_ != nullptr && w.host_->events().window_event)
            w.host_->events().window_event(w.label_, event);
    }

    static void report_size(NativeWindow& w, PhysicalSize size) {
        // The first size is always sent, as reported_size_ is still empty. After that equal sizes
        // are dropped, because GTK also sends configure events for mere moves.
        if (w.reported_size_ && w.reported_size_->width == size.width &&
            w.reported_size_->height == size.height) {
            return;
        }
        w.reported_size_ = size;
        report(w, ev::Resized{size});
    }

    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        NativeWindow& w = from(data);
        const gint scale = gtk_widget_get_scale_factor(widget);
        // While iconified the size stays reported as 0 x 0 until the window comes back.
        if (!w.iconified_) report_size(w, device(event->width, event->height, scale));
        // The position is checked even while the window is iconified; only the size is held back.
        gint x = 0;
        gint y = 0;
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        const PhysicalPosition position{x * scale, y * scale};
        if (!w.reported_position_ || w.reported_position_->x != position.x ||
            w.reported_position_->y != position.y) {
            w.reported_position_ = position;
            report(w, ev::Moved{position});
        }
        return FALSE;
    }

    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        NativeWindow& w = from(data);
        const GdkWindowState state = event->new_window_state;
        w.maximized_ = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        w.fullscreen_ = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        // Maximize and fullscreen changes end here with their flags updated. Only a change of the
        // iconified bit goes on to report a size.
        if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
        w.iconified_ = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        // Iconifying an 800 x 600 window at scale 1 reports 0 x 0. Restoring it reports 800 x 600
        // again, since that differs from the stored 0 x 0.
        report_size(w, w.iconified_ ? PhysicalSize{0, 0} : device_size(GTK_WINDOW(widget)));
        return FALSE;
    }

    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
        report(from(data), ev::Focused{true});
        return FALSE;
    }

    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
        report(from(data), ev::Focused{false});
        return FALSE;
    }

    // Reported, never prevented: closing a window destroys it.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        report(from(data), ev::CloseRequested{});
        return FALSE;
    }

    static void on_destroy(GtkWidget*, gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        NativeWindow& w = from(data);
        // Kept in a local because the member is cleared before the last event goes out.
        WindowHost* const host = w.host_;
        if (host == nullptr) return;
        // Forget first: whatever the core does on this event must no longer find the window.
        host->forget(w.label_);
        // From here on report() drops events, and state() and monitor() return nullopt even when
        // called from the Destroyed handler. The object must outlive forget(), as label_ is read
        // once more below.
        w.host_ = nullptr;
        w.window_ = nullptr;
        w.view_ = nullptr;
        if (host->events().window_event) host->events().window_event(w.label_, ev::Destroyed{});
    }
};

// Needs window_ to be set already. The flags that state() reads follow the window only from this
// call on.
void NativeWindow::connect_window_signals() {
    GtkWindow* const win = window_;
    connect(win, "configure-event", G_CALLBACK(WindowSignals::on_configure));
    connect(win, "window-state-event", G_CALLBACK(WindowSignals::on_window_state));
    connect(win, "focus-in-event", G_CALLBACK(WindowSignals::on_focus_in));
    connect(win, "focus-out-event", G_CALLBACK(WindowSignals::on_focus_out));
    connect(win, "delete-event", G_CALLBACK(WindowSignals::on_delete));
    connect(win, "destroy", G_CALLBACK(WindowSignals::on_destroy));
}

std::optional<WindowState> NativeWindow::state() const {
    VEXIL_ASSERT_GTK_THREAD();
    if (window_ == nullptr) return std::nullopt;
    GtkWindow* const win = window_;
    const gint scale = gtk_widget_get_scale_factor(GTK_WIDGET(win));
    const char* const title = gtk_window_get_title(win);
    // GTK returns null for a window without a title, and a std::string must not be built from
    // null. The minimized, maximized and fullscreen values are those last seen by on_window_state,
    // so they can lag behind a request the window manager has not answered yet.
    WindowState state{
        .title = title != nullptr ? title : "",
        .visible = gtk_widget_get_visible(GTK_WIDGET(win)) != FALSE,
        .minimized = iconified_,
        .maximized = maximized_,
        .fullscreen = fullscreen_,
        .focused = gtk_window_is_active(win) != FALSE,
        .always_on_top = keep_above_,
        .scale_factor = static_cast<double>(scale),
    };
    read_geometry(win, scale, state);
    return state;
}

// Unlike state(), this can change the window: one without a GDK window is realized on the way.
std::optional<MonitorInfo> NativeWindow::monitor() const {
    VEXIL_ASSERT_GTK_THREAD();
    if (window_ == nullptr) return std::nullopt;
    GtkWidget* const widget = GTK_WIDGET(window_);
    // A window that was never shown has no GDK window yet; realizing it does not map it.
    gtk_widget_realize(widget);
    GdkWindow* const gdk_window = gtk_widget_get_window(widget);
    if (gdk_window == nullptr) return std::nullopt;
    GdkMonitor* const monitor =
        gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), gdk_window);
    if (monitor == nullptr) return std::nullopt;

    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    // The monitor's own scale is used here, not the widget's. A monitor of 1920 x 1080 at x = 1920
    // with scale 2 is given as 3840 x 2160 at x = 3840.
    const gint scale = gdk_monitor_get_scale_factor(monitor);
    const char* const model = gdk_monitor_get_model(monitor);
    return MonitorInfo{
        .name = model != nullptr ? model : "",
        .size = {static_cast<std::uint32_t>(geometry.width * scale),
                 static_cast<std::uint32_t>(geometry.height * scale)},
        .position = {geometry.x * scale, geometry.y * scale},
        .scale_factor = static_cast<double>(scale),
    };
}

}  // namespace vexil::gtk
