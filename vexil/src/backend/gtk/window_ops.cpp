#include <gdk/gdkx.h>

#include <cmath>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/window.hpp"

namespace vexil::gtk {
namespace {

gint logical(double value) { return static_cast<gint>(std::lround(value)); }

// Window managers that prevent focus stealing judge an activation request by its time; an
// operation posted from a worker has no current event, so the X server's present time stands in.
guint32 activation_time(GtkWindow* window) {
    const guint32 now = gtk_get_current_event_time();
    if (now != GDK_CURRENT_TIME) return now;
    GdkWindow* const gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
        return gdk_x11_get_server_time(gdk_window);
    }
    return GDK_CURRENT_TIME;
}

// Whether mouse button `button` is down over `window` now.
bool button_held(GtkWindow* window, guint button) {
    GdkWindow* const gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window == nullptr || button < 1 || button > 5) return false;
    GdkDevice* const pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk_window)));
    GdkModifierType state{};
    gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &state);
    return (state & (GDK_BUTTON1_MASK << (button - 1))) != 0;
}

}  // namespace

struct NativeWindow::Apply {
    NativeWindow& w;
    GtkWindow* win() const { return w.window_; }

    bool hidden() const { return !gtk_widget_get_visible(GTK_WIDGET(win())); }

    // A window shown again stands where it was hidden (or was moved to meanwhile).
    void restore_position() const {
        if (!hidden() || !w.hidden_position_) return;
        gtk_window_move(win(), w.hidden_position_->first, w.hidden_position_->second);
        w.hidden_position_.reset();
    }

    void operator()(const op::Show&) const {
        restore_position();
        gtk_widget_show(GTK_WIDGET(win()));
    }
    void operator()(const op::Hide&) const {
        if (hidden()) return;
        gint x = 0;
        gint y = 0;
        gtk_window_get_position(win(), &x, &y);
        w.hidden_position_ = std::pair{x, y};
        gtk_widget_hide(GTK_WIDGET(win()));
    }
    void operator()(const op::Minimize&) const { gtk_window_iconify(win()); }
    void operator()(const op::Unminimize&) const { gtk_window_deiconify(win()); }
    void operator()(const op::SetAlwaysOnTop& o) const {
        w.keep_above_ = o.on;
        gtk_window_set_keep_above(win(), o.on);
    }
    void operator()(const op::SetSize& o) const {
        const gint width = logical(o.size.width);
        const gint height = logical(o.size.height);
        // GTK never makes a fixed-size window smaller than its default size or its size
        // request (see apply_window_config).
        if (!w.resizable_) {
            gtk_window_set_default_size(win(), width, height);
            gtk_widget_set_size_request(GTK_WIDGET(win()), width, height);
        }
        gtk_window_resize(win(), width, height);
    }
    void operator()(const op::SetPosition& o) const {
        const gint x = logical(o.position.x);
        const gint y = logical(o.position.y);
        if (hidden()) w.hidden_position_ = std::pair{x, y};
        gtk_window_move(win(), x, y);
    }
    void operator()(const op::SetFocus&) const {
        restore_position();
        gtk_window_present_with_time(win(), activation_time(win()));
    }
    // The move continues the press on the page; once that button is up there is nothing to
    // continue (a move begun then would follow the pointer until the next click).
    void operator()(const op::StartDragging&) const {
        const auto& press = w.last_press_;
        if (!press || !button_held(win(), press->button)) return;
        gtk_window_begin_move_drag(win(), static_cast<gint>(press->button), press->x_root,
                                   press->y_root, press->time);
    }
};

void NativeWindow::apply(const WindowOp& op) {
    VEXIL_ASSERT_GTK_THREAD();
    if (window_ == nullptr) return;
    std::visit(Apply{*this}, op);
}

}  // namespace vexil::gtk
