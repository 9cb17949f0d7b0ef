/*
 * Keeps windows as plain records and runs a task loop on the thread that calls run(), with no
 * windowing system behind it. One mutex guards the queue, the windows, the operation log and the
 * callbacks. Events for the core travel through post() as tasks, which copy the callbacks under
 * the lock and call them after letting go, so that a callback may call back into this class. In
 * contrast, create_window() and apply() act at once on the caller's thread and log what they did.
 */
#include <fmt/format.h>

#include <utility>

#include "vexil/headless.hpp"

namespace vexil {
HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::set_events(BackendEvents events) {
    const std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

// Calls ready before the first task, then runs tasks in the order they were posted until quit()
// sets an exit code. If quit() came earlier, ready still runs but no queued task does.
int HeadlessBackend::run(LoopTask ready) {
    {
        const std::lock_guard lock(mutex_);
        running_ = true;
    }
    // Called without the lock, since create_window() and post() take it themselves.
    ready();
    std::unique_lock lock(mutex_);
    while (!exit_code_) {
        // The predicate covers spurious wake-ups as well as a quit() or post() that came before
        // the wait began.
        wake_.wait(lock, [&] { return exit_code_ || !queue_.empty(); });
        while (!queue_.empty() && !exit_code_) {
            // Moved out and popped before unlocking, because the queue may change while the task
            // runs.
            auto fn = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            fn();
            // Freed before the lock is taken again: what a task holds (a responder) may post.
            fn = nullptr;
            lock.lock();
        }
    }
    running_ = false;
    accepting_ = false;
    const int code = *exit_code_;
    // Work that never ran is freed outside the lock, for the same reason; its posts are refused.
    auto dropped = std::exchange(queue_, {});
    lock.unlock();
    dropped.clear();
    return code;
}

void HeadlessBackend::quit(int code) {
    const std::lock_guard lock(mutex_);
    // Nothing more is taken once the loop is told to end, not even in its last turn.
    accepting_ = false;
    // The first code wins: quit(0) followed by quit(3) makes run() return 0.
    if (!exit_code_) exit_code_ = code;
    wake_.notify_all();
}

// False means the task was refused; true means it was queued or swallowed. A task that is not
// queued is freed with the parameter, after the guard has released the mutex.
bool HeadlessBackend::post(LoopTask fn) {
    const std::lock_guard lock(mutex_);
    if (!accepting_) return false;
    if (swallow_) return true;
    queue_.push_back(std::move(fn));
    wake_.notify_all();
    return true;
}

std::expected<void, std::string> HeadlessBackend::create_window(const WindowConfig& config,
                                                                const std::string& init_script) {
    const std::lock_guard lock(mutex_);
    // A planned failure is checked before duplicates and stays in place, so later tries with this
    // label fail too.
    if (auto it = create_failures_.find(config.label); it != create_failures_.end()) {
        return std::unexpected(it->second);
    }
    if (windows_.contains(config.label)) {
        return std::unexpected(
            fmt::format("a window labelled \"{}\" already exists", config.label));
    }
    Window w;
    w.config = config;
    w.visible = config.visible;
    w.always_on_top = config.always_on_top;
    w.size = {config.width, config.height};
    // One coordinate alone is ignored: the window gets a position only when both are configured.
    if (config.x && config.y) w.position = LogicalPosition{*config.x, *config.y};
    w.monitor = MonitorInfo{"headless", {1920, 1080}, {0, 0}, 1.0};
    w.init_script = init_script;
    windows_.emplace(config.label, std::move(w));
    order_.push_back(config.label);
    ops_.push_back(fmt::format("{}: create", config.label));
    return {};
}

void HeadlessBackend::deliver(const std::string& label, const Json& message) {
    Page page;
    {
        const std::lock_guard lock(mutex_);
        auto it = pages_.find(label);
        // Both are needed: a page can be attached before its window exists and stays attached
        // after the window is gone.
        if (it == pages_.end() || !windows_.contains(label)) return;
        page = it->second;
    }
    // Runs on a copy and without the lock, so the page can answer through page_post().
    page(message);
}

void HeadlessBackend::apply(const std::string& label, const WindowOp& op) {
    const std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    Window& w = it->second;
    // Operations that change no field below are logged as well.
    ops_.push_back(fmt::format("{}: {}", label, describe(op)));
    if (std::holds_alternative<op::Show>(op)) w.visible = true;
    if (std::holds_alternative<op::Hide>(op)) w.visible = false;
    if (std::holds_alternative<op::Minimize>(op)) w.minimized = true;
    if (std::holds_alternative<op::Unminimize>(op)) w.minimized = false;
    if (const auto* o = std::get_if<op::SetAlwaysOnTop>(&op)) w.always_on_top = o->on;
    if (const auto* o = std::get_if<op::SetSize>(&op)) w.size = o->size;
    if (const auto* o = std::get_if<op::SetPosition>(&op)) w.position = o->position;
}

std::optional<MonitorInfo> HeadlessBackend::current_monitor(const std::string& label) {
    const std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second.monitor;
}

std::optional<WindowState> HeadlessBackend::window_state(const std::string& label) {
    const std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    const Window& w = it->second;
    // A headless window has no frame: inner and outer geometry coincide.
    const double scale = w.monitor ? w.monitor->scale_factor : 1.0;
    // A window of 800 x 600 at scale 1.5 gives 1200 x 900. The cast cuts off fractions.
    const PhysicalSize size{static_cast<std::uint32_t>(w.size.width * scale),
                            static_cast<std::uint32_t>(w.size.height * scale)};
    const auto at = w.position.value_or(LogicalPosition{});
    const PhysicalPosition position{static_cast<std::int32_t>(at.x * scale),
                                    static_cast<std::int32_t>(at.y * scale)};
    WindowState state;
    state.title = w.config.title;
    state.visible = w.visible;
    state.minimized = w.minimized;
    // Fullscreen and maximized come from the configuration, as apply() tracks no changes to them.
    state.fullscreen = w.config.fullscreen;
    state.maximized = w.config.maximized;
    state.always_on_top = w.always_on_top;
    state.inner_size = state.outer_size = size;
    state.inner_position = state.outer_position = position;
    state.scale_factor = scale;
    return state;
}

void HeadlessBackend::attach_page(const std::string& label, Page page) {
    const std::lock_guard lock(mutex_);
    pages_[label] = std::move(page);
}

void HeadlessBackend::page_post(const std::string& label, std::string text,
                                std::optional<std::string> uri) {
    // The address is settled now, not when the task runs: the given uri, else the origin followed
    // by the window's configured URL, else empty if the label has no window.
    std::string address = uri.value_or("");
    if (!uri) {
        const std::lock_guard lock(mutex_);
        if (auto it = windows_.find(label); it != windows_.end())
            address = origin() + it->second.config.url;
    }
    // Posted after the lock scope has closed, because post() locks the same mutex.
    post([this, label, address, text = std::move(text)]() mutable {
        BackendEvents events;
        {
            const std::lock_guard lock(mutex_);
            events = events_;
        }
        if (events.message) events.message(label, address, std::move(text));
    });
}

void HeadlessBackend::reload(const std::string& label) {
    post([this, label] {
        BackendEvents events;
        {
            const std::lock_guard lock(mutex_);
            if (!windows_.contains(label)) return;
            events = events_;
        }
        if (events.page_loading) events.page_loading(label);
    });
}

void HeadlessBackend::destroy_window(const std::string& label) {
    post([this, label] {
        BackendEvents events;
        {
            const std::lock_guard lock(mutex_);
            // Erased before either event goes out, so a handler that looks the window up finds
            // nothing. An unknown label or a second destroy sends no events.
            if (windows_.erase(label) == 0) return;
            std::erase(order_, label);
            ops_.push_back(fmt::format("{}: destroyed", label));
            events = events_;
        }
        if (events.window_event) {
            events.window_event(label, ev::CloseRequested{});
            events.window_event(label, ev::Destroyed{});
        }
    });
}

// Passes the event on without checking that the label has a window.
void HeadlessBackend::report(const std::string& label, const WindowEvent& event) {
    post([this, label, event] {
        BackendEvents events;
        {
            const std::lock_guard lock(mutex_);
            events = events_;
        }
        if (events.window_event) events.window_event(label, event);
    });
}

void HeadlessBackend::fail_create(const std::string& label, std::string error) {
    const std::lock_guard lock(mutex_);
    create_failures_[label] = std::move(error);
}

// With nullopt, window_state() falls back to a scale of 1.0.
void HeadlessBackend::set_monitor(const std::string& label, std::optional<MonitorInfo> monitor) {
    const std::lock_guard lock(mutex_);
    if (auto it = windows_.find(label); it != windows_.end())
        it->second.monitor = std::move(monitor);
}

// Closes the queue to new tasks without ending the loop; tasks already queued still run.
void HeadlessBackend::refuse_messages() {
    const std::lock_guard lock(mutex_);
    accepting_ = false;
}

// From now on post() returns true but drops the task, unless posts are being refused, which it
// checks first.
void HeadlessBackend::swallow_posts() {
    const std::lock_guard lock(mutex_);
    swallow_ = true;
}

std::vector<std::string> HeadlessBackend::ops() const {
    const std::lock_guard lock(mutex_);
    return ops_;
}

std::optional<HeadlessBackend::Window> HeadlessBackend::window(const std::string& label) const {
    const std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}

// Labels in order of creation, without the destroyed windows.
std::vector<std::string> HeadlessBackend::labels() const {
    const std::lock_guard lock(mutex_);
    return order_;
}

// True from before ready is called until the loop has ended.
bool HeadlessBackend::running() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace vexil
