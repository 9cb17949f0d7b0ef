/*
 * Connects the backend's events to plug-ins, the application's commands and the listeners, and
 * sends results back to the pages. A posted text is parsed into a call with a responder, checked
 * for permission, then handed to a plug-in or the application's handler; its answer returns
 * through deliver, which posts to the event loop. The window list and the window handlers share
 * windows_mutex_, which is not held while handlers or the backend are called. A shared_ptr must
 * own the manager before initialize_plugins or run, as both hand out references to it.
 */
#include "manager.hpp"

#include <fmt/format.h>

#include "ipc_message.hpp"
#include "modules/modules.hpp"
#include "vexil/console.hpp"
#include "vexil/log.hpp"

namespace vexil {
namespace {
// Commands take microseconds and timers hold no thread; the second thread keeps the rest going
// while one command waits for the event loop (a monitor query). Measured: a third one or more
// brings nothing, as every answer goes out through the one event-loop thread.
constexpr std::size_t kWorkerThreads = 2;
}  // namespace

Manager::Manager(Context context, std::unique_ptr<Backend> backend,
                 std::vector<std::unique_ptr<Plugin>> plugins, SetupHook setup,
                 CommandHandler handler)
    : context_(std::make_shared<const Context>(std::move(context))),
      backend_(std::move(backend)),
      plugins_(std::move(plugins)),
      setup_(std::move(setup)),
      handler_(std::move(handler)),
      pool_(kWorkerThreads) {
    // The shell's own modules come after the application's plug-ins.
    for (auto& module : core_modules()) plugins_.push_back(std::move(module));
}

Manager::~Manager() { stop_workers(); }

void Manager::stop_workers() {
    // stop() has to come first: join() alone would wait until the queued work had been run.
    pool_.stop();
    pool_.join();
}

// Stops at the first failure: earlier plug-ins stay initialized and later ones are not touched.
std::expected<void, std::string> Manager::initialize_plugins() {
    const AppHandle app(shared_from_this());
    for (const auto& plugin : plugins_) {
        if (auto ok = plugin->initialize(app); !ok) {
            return std::unexpected(
                fmt::format("plugin {} failed to initialize: {}", plugin->name(), ok.error()));
        }
    }
    return {};
}

int Manager::run() {
    // The manager owns the backend, so callbacks stored there with strong references would form a
    // cycle and keep both alive. Each one locks the weak reference for the length of a single
    // event.
    const std::weak_ptr<Manager> weak = weak_from_this();
    BackendEvents events;
    events.message = [weak](const std::string& label, const std::string& uri, std::string text) {
        if (auto self = weak.lock()) self->on_message(label, uri, std::move(text));
    };
    events.page_loading = [weak](const std::string& label) {
        if (auto self = weak.lock()) self->on_page_loading(label);
    };
    events.asset_request = [weak](std::string_view uri) -> AssetResponse {
        auto self = weak.lock();
        if (!self || !self->context_->assets) return AssetResponse{500, {}, "no assets", {}};
        auto response = serve_asset(*self->context_->assets, uri, self->backend_->origin());
        for (const auto& record : response.records) log(record);
        return response;
    };
    events.window_event = [weak](const std::string& label, const WindowEvent& event) {
        if (auto self = weak.lock()) self->on_window_event_from_backend(label, event);
    };
    // The callbacks are in place before the loop starts, and so before on_ready creates the first
    // window that could raise an event.
    backend_->set_events(std::move(events));

    backend_->set_default_icon(context_->default_icon);
    const int code = backend_->run([this] { on_ready(); });
    stop_workers();
    return code;
}

void Manager::on_ready() {
    const std::string script = init_script();
    for (const auto& window : context_->config.windows) {
        if (!window.create) continue;
        if (auto created = backend_->create_window(window, script); !created) {
            fail("Failed to setup app: " + created.error());
        }
        const std::lock_guard lock(windows_mutex_);
        windows_.push_back(window.label);
    }
    // The hook runs after the configured windows have been created and listed, so it can already
    // find them by label.
    if (setup_) {
        if (auto ok = setup_(AppHandle(shared_from_this())); !ok) {
            fail("Failed to setup app: error encountered during setup hook: " + ok.error());
        }
    }
}

std::string Manager::init_script() const {
    std::string script;
    for (const auto& plugin : plugins_) {
        if (auto part = plugin->init_script(); !part.empty()) {
            script += part;
            script += '\n';
        }
    }
    return script;
}

// The answer holds only for the moment of the check, since a Destroyed event can remove the label
// as soon as the lock is released.
bool Manager::has_window(std::string_view label) const {
    const std::lock_guard lock(windows_mutex_);
    return std::ranges::find(windows_, label) != windows_.end();
}

std::vector<std::string> Manager::window_labels() const {
    const std::lock_guard lock(windows_mutex_);
    return windows_;
}

bool Manager::post(LoopTask fn) { return backend_->post(std::move(fn)); }

void Manager::on_window_event(std::string label, std::function<void(const WindowEvent&)> handler) {
    const std::lock_guard lock(windows_mutex_);
    window_handlers_.emplace(std::move(label), std::move(handler));
}

void Manager::on_window_event_from_backend(const std::string& label, const WindowEvent& event) {
    std::vector<std::function<void(const WindowEvent&)>> handlers;
    bool last_window_gone = false;
    {
        const std::lock_guard lock(windows_mutex_);
        const auto [first, last] = window_handlers_.equal_range(label);
        // Copied out and called after the lock is released, because the mutex is not recursive and
        // a handler may itself ask for window labels or register another handler. The copies also
        // let a window's handlers see its Destroyed event, although their entries are erased just
        // below.
        for (auto it = first; it != last; ++it) handlers.push_back(it->second);
        if (std::holds_alternative<ev::Destroyed>(event)) {
            std::erase(windows_, label);
            window_handlers_.erase(label);
            last_window_gone = windows_.empty();
        }
    }
    for (const auto& handler : handlers) handler(event);
    if (std::holds_alternative<ev::Destroyed>(event)) {
        listeners_.remove_window(label);
        // Nothing keeps the process alive once its last window is gone.
        if (last_window_gone) backend_->quit(0);
    }
}

void Manager::on_page_loading(const std::string& label) {
    // The listeners went with the document that registered them. Answers, events and channel
    // messages still on their way to it carry numbers that the new document never gave out, and
    // its page client drops them.
    listeners_.remove_window(label);
}

void Manager::deliver(const std::string& label, Json message) {
    const std::weak_ptr<Manager> weak = weak_from_this();
    // The window is looked up when the task runs, not when it is posted, as it may close in
    // between. The weak reference keeps a queued message from prolonging the manager's life.
    post([weak, label, message = std::move(message)] {
        auto self = weak.lock();
        if (self && self->has_window(label)) self->backend_->deliver(label, message);
    });
}

std::function<void(const Json&)> Manager::channel_sender(const std::string& label,
                                                         std::uint64_t channel) {
    // The sender may be kept longer than the manager; its messages are then dropped.
    return [weak = weak_from_this(), label, channel](const Json& message) {
        if (auto self = weak.lock()) self->deliver(label, ipc::channel(channel, message));
    };
}

void Manager::emit(std::string_view event, const Json& payload) {
    // Walks a copy of the matching entries, so a listener added meanwhile misses this event. A
    // page with two handlers for the event gets two messages, each with its own handler number.
    for (const auto& listener : listeners_.listeners_of(event))
        deliver(listener.window, ipc::event(listener.handler, event, payload));
}

void Manager::on_message(const std::string& label, const std::string& uri, std::string text) {
    auto parsed = ipc::parse_invoke(text);
    if (!parsed) {
        log(Level::Warn, "vexil::ipc",
            fmt::format("ignored a message from {}: {}", label, parsed.error()));
        return;
    }
    const std::weak_ptr<Manager> weak = weak_from_this();
    // The call number is copied into the responder, so an answer given much later, after the
    // parsed message is gone, still reaches the right call.
    Responder responder([weak, label, id = parsed->id](bool ok, Json value) {
        if (auto self = weak.lock()) self->deliver(label, ipc::answer(id, ok, std::move(value)));
    });
    // Answered here, so a refused message reaches neither the permission check nor a handler.
    if (!parsed->refusal.empty()) {
        responder.reject(std::move(parsed->refusal));
        return;
    }
    dispatch(Invoke{std::move(parsed->cmd), std::move(parsed->args), label, uri,
                    AppHandle(shared_from_this()), std::move(responder)});
}

void Manager::dispatch(Invoke invoke) {
    // Runs before any routing and on the full name, prefix included, so a forbidden command gets
    // the check's own error even if nothing implements it.
    if (auto allowed =
            context_->acl.check(invoke.cmd, invoke.window, invoke.url, backend_->origin());
        !allowed) {
        invoke.responder.reject(allowed.error());
        return;
    }
    if (invoke.cmd.starts_with("plugin:")) {
        dispatch_plugin(invoke);
        return;
    }
    // A handler that returns false must leave the responder unused, since the rejection below
    // answers the call through it.
    if (handler_ && handler_(invoke)) return;
    invoke.responder.reject(fmt::format("Command {} not found", invoke.cmd));
}

void Manager::dispatch_plugin(Invoke& invoke) {
    // A copy, because `rest` points into it while invoke.cmd is overwritten below, and because the
    // rejection names the command as the page sent it.
    const std::string full = invoke.cmd;
    const std::string_view rest = std::string_view(full).substr(std::string_view("plugin:").size());
    const auto bar = rest.find('|');
    // For "plugin:event|listen", `rest` is "event|listen" and `bar` is 5, so the plug-in "event"
    // is given the command "listen". Without a bar no plug-in is asked and the call is rejected.
    if (bar != std::string_view::npos) {
        const auto name = rest.substr(0, bar);
        // The first plug-in of that name gets the call, so an application's plug-in hides a shell
        // module of the same name. If it declines, the search ends there.
        for (const auto& plugin : plugins_) {
            if (plugin->name() != name) continue;
            invoke.cmd = std::string(rest.substr(bar + 1));
            if (plugin->handle(invoke)) return;
            break;
        }
    }
    invoke.responder.reject(fmt::format("Command {} not found", full));
}

}  // namespace vexil
