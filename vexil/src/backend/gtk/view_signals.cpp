#include <jsc/jsc.h>

#include <string>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/page_channel.hpp"
#include "backend/gtk/page_policy.hpp"
#include "backend/gtk/window.hpp"
#include "gobject_ptr.hpp"

namespace vexil::gtk {

// What the web view and its page tell the window: messages from the page, page loads, the end
// of its web process, the button presses a system move continues, and (with automation) the
// automation's request to close the view.
struct NativeWindow::ViewSignals {
    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        const NativeWindow& w = from(data);
        if (w.host_ == nullptr || w.view_ == nullptr || !w.host_->events().message) return;
        JSCValue* const value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;  // post() always sends a string
        const GCharPtr text(jsc_value_to_string(value));
        const char* const uri = webkit_web_view_get_uri(w.view_);
        w.host_->events().message(w.label_, uri != nullptr ? uri : "", std::string(text.get()));
    }

    // The core forgets a page's listeners when its document is replaced. Committed (not merely
    // started) so that a navigation that fails or is refused leaves the old page's state alone.
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        const NativeWindow& w = from(data);
        if (event != WEBKIT_LOAD_COMMITTED) return;
        if (w.host_ != nullptr && w.host_->events().page_loading)
            w.host_->events().page_loading(w.label_);
    }

    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
        if (event->type == GDK_BUTTON_PRESS) {
            from(data).last_press_ = PointerPress{event->button, static_cast<gint>(event->x_root),
                                                  static_cast<gint>(event->y_root), event->time};
        }
        return FALSE;
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        const NativeWindow& w = from(data);
        if (w.host_ != nullptr) w.host_->web_process_ended(w, reason);
    }

    // The automation closes a browsing context through its view: the window goes with it.
    static void on_close(WebKitWebView*, gpointer data) {
        VEXIL_ASSERT_GTK_THREAD();
        from(data).destroy();
    }
};

void NativeWindow::connect_view_signals(WebKitUserContentManager* content, bool automation) {
    const std::string detailed = std::string("script-message-received::") + kMessageHandler;
    connect(content, detailed.c_str(), G_CALLBACK(ViewSignals::on_script_message));
    webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
    connect_web_view_signals(automation);
}

void NativeWindow::connect_web_view_signals(bool automation) {
    WebKitWebView* const view = view_;
    connect(view, "load-changed", G_CALLBACK(ViewSignals::on_load_changed));
    connect(view, "button-press-event", G_CALLBACK(ViewSignals::on_button_press));
    connect(view, "web-process-terminated", G_CALLBACK(ViewSignals::on_web_process_terminated));
    apply_page_policy(view);
    if (automation) connect(view, "close", G_CALLBACK(ViewSignals::on_close));
}

}  // namespace vexil::gtk
