/*
 * Answers WebKit's automation signals: each session that starts gets a handler, which hands it the
 * view of the first window instead of making a new one.
 */
#include "backend/gtk/automation.hpp"

#include "backend/gtk/gtk_thread.hpp"

namespace vexil::gtk {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    const auto& host = *static_cast<const WindowHost*>(data);
    // The first window of the table is the main one.
    const WindowRef main = host.first();
    // With no window open there is no view to give, so the session gets null.
    return main ? main->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void serve_automation(WebKitWebContext* context, WindowHost& host) {
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &host);
}

}  // namespace vexil::gtk
