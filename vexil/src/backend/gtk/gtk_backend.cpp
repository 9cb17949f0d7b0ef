#include "backend/gtk/gtk_backend.hpp"

#include <utility>

#include "backend/gtk/automation.hpp"
#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/ipc_script.hpp"
#include "backend/gtk/monitor.hpp"
#include "backend/gtk/scheme_handler.hpp"
#include "backend/gtk/view_settings.hpp"
#include "backend/gtk/web_context.hpp"
#include "backend/gtk/window_factory.hpp"
#include "backend/gtk/window_icon.hpp"
#include "backend/gtk/window_ops.hpp"
#include "backend/gtk/window_state.hpp"
#include "vexil/failure.hpp"

namespace vexil::gtk {

GtkBackend::GtkBackend(GObjectPtr<WebKitWebContext> context, bool automation,
                       ProcessEnvironment environment, CrashLimit crash_limit)
    : host_(std::make_unique<WindowHost>()),
      context_(std::move(context)),
      settings_(make_view_settings(automation)),
      environment_(std::move(environment)),
      recovery_(*host_, ViewShared{context_.get(), settings_.get()}, environment_, crash_limit,
                [this](int code) { loop_.quit(code); }) {
    host_->automation = automation;
    host_->web_process_ended = [this](const NativeWindow& window,
                                      WebKitWebProcessTerminationReason reason) {
        recovery_.terminated(window, reason);
    };
    register_scheme_handler(context_.get(), &host_->events.asset_request);
    if (automation) serve_automation(context_.get(), *host_);
}

GtkBackend::~GtkBackend() {
    VEXIL_ASSERT_GTK_THREAD();
    if (flush_source_ != 0) g_source_remove(flush_source_);
    // The core is going away: nothing is reported while the remaining windows are destroyed.
    host_->events = BackendEvents{};
    host_->web_process_ended = nullptr;
    std::vector<GtkWidget*> windows;
    for (const auto& [label, window] : host_->windows) {
        if (window->window != nullptr) windows.push_back(GTK_WIDGET(window->window));
    }
    for (GtkWidget* const window : windows) gtk_widget_destroy(window);
}

void GtkBackend::set_events(BackendEvents events) {
    // Assigned in place: the scheme handler holds the address of events.asset_request.
    host_->events = std::move(events);
}

int GtkBackend::run(LoopTask ready) {
    const int code = loop_.run(std::move(ready));
    // Shown once the loop is over, with the windows still up: no queued work of the program runs
    // in the dialog's own loop, and the code stays the one the loop ended with.
    if (const auto& failure = recovery_.failure(); failure && code == kWebProcessFailureCode) {
        report_failure(*failure);
    }
    return code;
}

void GtkBackend::quit(int code) { loop_.quit(code); }

bool GtkBackend::post(LoopTask fn) { return loop_.post(std::move(fn)); }

std::expected<void, std::string> GtkBackend::create_window(const WindowConfig& config,
                                                           const std::string& init_script) {
    const ViewShared shared{context_.get(), settings_.get()};
    auto created = create_native_window(*host_, shared, config, init_script);
    if (!created) return std::unexpected(std::move(created.error()));
    // WebKit starts its network and web processes with the first view's load; programs started
    // later (a mail program, a browser, an installer) get the environment without these settings.
    if (std::exchange(settings_in_environment_, false)) environment_.take();
    return {};
}

// Each script handed to a page is a round trip to its web process and a fresh compilation there,
// and one command often sends a page several messages at once (an event emitted through every
// timer window reaches a listener five times). The messages of one turn of the loop go to each
// page as one script, after the turn's queued work and before it draws.
void GtkBackend::deliver(const std::string& label, const Json& message) {
    VEXIL_ASSERT_GTK_THREAD();
    const WindowRef window = host_->find(label);
    if (!window || window->view == nullptr) return;
    add_to_batch(window->outbox, message);
    if (flush_source_ == 0) {
        flush_source_ =
            g_idle_add_full(G_PRIORITY_HIGH_IDLE, &GtkBackend::flush_outboxes, this, nullptr);
    }
}

gboolean GtkBackend::flush_outboxes(gpointer self) {
    VEXIL_ASSERT_GTK_THREAD();
    auto& backend = *static_cast<GtkBackend*>(self);
    backend.flush_source_ = 0;
    for (const auto& [label, window] : backend.host_->windows) {
        if (window->outbox.empty()) continue;
        const std::string script = deliver_script(std::exchange(window->outbox, {}));
        if (window->view == nullptr) continue;
        webkit_web_view_evaluate_javascript(window->view, script.data(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
    return G_SOURCE_REMOVE;
}

void GtkBackend::apply(const std::string& label, const WindowOp& op) {
    VEXIL_ASSERT_GTK_THREAD();
    if (const WindowRef window = host_->find(label)) apply_op(*window, op);
}

std::optional<MonitorInfo> GtkBackend::current_monitor(const std::string& label) {
    VEXIL_ASSERT_GTK_THREAD();
    const WindowRef window = host_->find(label);
    return window ? monitor_of(*window) : std::nullopt;
}

std::optional<WindowState> GtkBackend::window_state(const std::string& label) {
    VEXIL_ASSERT_GTK_THREAD();
    const WindowRef window = host_->find(label);
    return window ? state_of(*window) : std::nullopt;
}

void GtkBackend::set_default_icon(const Icon& icon) {
    VEXIL_ASSERT_GTK_THREAD();
    if (const auto pixbuf = icon_pixbuf(icon)) gtk_window_set_default_icon(pixbuf.get());
}

std::string GtkBackend::origin() const { return kOrigin; }

}  // namespace vexil::gtk
