#include "backend/gtk/view_signals.hpp"

#include <jsc/jsc.h>

#include <string>

#include "backend/gtk/context_menu.hpp"
#include "backend/gtk/gobject_ptr.hpp"
#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/ipc_script.hpp"
#include "backend/gtk/navigation.hpp"
#include "backend/gtk/signal_connect.hpp"
#include "vexil/log.hpp"

namespace vexil::gtk {
namespace {

constexpr std::string_view kLogTarget = "vexil::gtk";

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    NativeWindow& w = record(data);
    if (w.host == nullptr || w.view == nullptr || !w.host->events.message) return;
    JSCValue* const value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;  // post() always sends a string
    const GCharPtr text(jsc_value_to_string(value));
    const char* const uri = webkit_web_view_get_uri(w.view);
    w.host->events.message(w.label, uri != nullptr ? uri : "", std::string(text.get()));
}

// The core forgets a page's listeners when its document is replaced. Committed (not merely
// started) so that a navigation that fails or is refused leaves the old page's state alone.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    NativeWindow& w = record(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    w.outbox.clear();
    if (w.host != nullptr && w.host->events.page_loading) w.host->events.page_loading(w.label);
}

void on_mail_handler_done(GObject*, GAsyncResult* result, gpointer) {
    GError* raw = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &raw)) {
        const GErrorPtr error(raw);
        log(Level::Warn, kLogTarget,
            std::string("cannot open the mail handler: ") + error->message);
    }
}

void open_mail_handler(const char* uri) {
    GdkAppLaunchContext* const launch =
        gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri_async(uri, G_APP_LAUNCH_CONTEXT(launch), nullptr,
                                            &on_mail_handler_done, nullptr);
    g_object_unref(launch);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    VEXIL_ASSERT_GTK_THREAD();
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* const action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* const uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    switch (classify_navigation(uri != nullptr ? uri : "")) {
        case Navigation::Allow:
            // A page opens no new windows; only navigation within its own window goes ahead.
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
            break;
        case Navigation::MailTo:
            open_mail_handler(uri);
            break;
        case Navigation::Refuse:
            break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->type == GDK_BUTTON_PRESS) {
        record(data).last_press = ButtonPress{event->button, static_cast<gint>(event->x_root),
                                              static_cast<gint>(event->y_root), event->time};
    }
    return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    const NativeWindow& w = record(data);
    if (w.host != nullptr && w.host->web_process_ended) w.host->web_process_ended(w, reason);
}

// The automation closes a browsing context through its view: the window goes with it.
void on_close(WebKitWebView*, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    NativeWindow& w = record(data);
    if (w.window != nullptr) gtk_widget_destroy(GTK_WIDGET(w.window));
}

}  // namespace

void connect_view_signals(const WindowRef& window, WebKitUserContentManager* content) {
    const std::string detailed = std::string("script-message-received::") + kMessageHandler;
    connect(content, detailed.c_str(), G_CALLBACK(on_script_message), window);
    webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
    connect_web_view_signals(window);
}

void connect_web_view_signals(const WindowRef& window) {
    WebKitWebView* const view = window->view;
    connect(view, "load-changed", G_CALLBACK(on_load_changed), window);
    connect(view, "decide-policy", G_CALLBACK(on_decide_policy), window);
    connect(view, "create", G_CALLBACK(on_create), window);
    connect(view, "button-press-event", G_CALLBACK(on_button_press), window);
    connect(view, "context-menu", G_CALLBACK(on_context_menu), window);
    connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), window);
    if (window->host != nullptr && window->host->automation) {
        connect(view, "close", G_CALLBACK(on_close), window);
    }
}

}  // namespace vexil::gtk
