#include "backend/gtk/gtk_backend.hpp"

#include <utility>
#include <vector>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/window.hpp"
#include "backend/gtk/window_look.hpp"
#include "vexil/failure.hpp"

namespace vexil::gtk {

std::expected<std::unique_ptr<Backend>, std::string> make_backend(Options options) {
    // Before GTK starts any thread of its own and before WebKit starts its processes; a value
    // the user has set is kept.
    const ProcessEnvironment environment;
    environment.put();
    if (auto started = start_gtk(options.program_name, options.window_class); !started) {
        return std::unexpected(std::move(started.error()));
    }
    record_gtk_thread();
    auto web = WebContext::create(options.data_dir, options.automation);
    if (!web) return std::unexpected(std::move(web.error()));
    return std::make_unique<GtkBackend>(std::move(*web), std::move(environment),
                                        options.crash_limit);
}

GtkBackend::GtkBackend(WebContext web, ProcessEnvironment environment, CrashLimit crash_limit)
    : web_(std::move(web)),
      environment_(std::move(environment)),
      recovery_(host_, web_, environment_, crash_limit, [this](int code) { loop_.quit(code); }) {
    host_.set_web_process_ended(
        [this](const NativeWindow& window, WebKitWebProcessTerminationReason reason) {
            recovery_.terminated(window, reason);
        });
    web_.serve_scheme(host_.asset_source());
    web_.serve_automation(host_);
}

GtkBackend::~GtkBackend() {
    require_gtk_thread("the GTK backend ends");
    if (flush_source_ != 0) g_source_remove(flush_source_);
    // The core is going away: nothing is reported while the remaining windows are destroyed.
    host_.set_events(BackendEvents{});
    host_.set_web_process_ended(nullptr);
    for (const WindowRef& window : host_.by_label()) window->destroy();
}

void GtkBackend::set_events(BackendEvents events) { host_.set_events(std::move(events)); }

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
    require_gtk_thread("a window is made");
    auto created = NativeWindow::create(host_, web_, config, init_script);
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
    const WindowRef window = host_.find(label);
    if (!window || !window->queue(message)) return;
    if (flush_source_ == 0) {
        flush_source_ =
            g_idle_add_full(G_PRIORITY_HIGH_IDLE, &GtkBackend::flush_outboxes, this, nullptr);
    }
}

gboolean GtkBackend::flush_outboxes(gpointer self) {
    VEXIL_ASSERT_GTK_THREAD();
    auto& backend = *static_cast<GtkBackend*>(self);
    backend.flush_source_ = 0;
    backend.host_.for_each([](NativeWindow& window) { window.flush(); });
    return G_SOURCE_REMOVE;
}

void GtkBackend::apply(const std::string& label, const WindowOp& op) {
    VEXIL_ASSERT_GTK_THREAD();
    if (const WindowRef window = host_.find(label)) window->apply(op);
}

std::optional<MonitorInfo> GtkBackend::current_monitor(const std::string& label) {
    VEXIL_ASSERT_GTK_THREAD();
    const WindowRef window = host_.find(label);
    return window ? window->monitor() : std::nullopt;
}

std::optional<WindowState> GtkBackend::window_state(const std::string& label) {
    VEXIL_ASSERT_GTK_THREAD();
    const WindowRef window = host_.find(label);
    return window ? window->state() : std::nullopt;
}

void GtkBackend::set_default_icon(const Icon& icon) {
    VEXIL_ASSERT_GTK_THREAD();
    if (const auto pixbuf = icon_pixbuf(icon)) gtk_window_set_default_icon(pixbuf.get());
}

std::string GtkBackend::origin() const { return kOrigin; }

}  // namespace vexil::gtk
