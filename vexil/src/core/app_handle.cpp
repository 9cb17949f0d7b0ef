/*
 * Forwards application and window calls from handles to the manager. An application handle holds
 * the manager weakly and locks it for one call, so it can outlive the application; its calls then
 * turn into an empty result or do nothing. A window handle adds a label, and its operations and
 * monitor queries are posted as tasks for the event loop.
 */
#include <chrono>
#include <future>

#include "app_access.hpp"
#include "loop_work.hpp"
#include "manager.hpp"
#include "vexil/app.hpp"

namespace vexil {
namespace {
constexpr std::string_view kReceiveFailed = "runtime error: failed to receive message from webview";
// A monitor query that the event loop has not answered by then is given up.
constexpr auto kMonitorWait = std::chrono::seconds(5);
}  // namespace

AppHandle::AppHandle(const std::shared_ptr<Manager>& manager)
    : manager_(manager), context_(manager ? manager->shared_context() : nullptr) {}

std::optional<WindowHandle> AppHandle::find_window(std::string_view label) const {
    const auto manager = manager_.lock();
    if (!manager || !manager->has_window(label)) return std::nullopt;
    return WindowHandle(*this, std::string(label));
}

std::vector<std::string> AppHandle::window_labels() const {
    const auto manager = manager_.lock();
    return manager ? manager->window_labels() : std::vector<std::string>{};
}

void AppHandle::emit(std::string_view event, const Json& payload) const {
    if (const auto manager = manager_.lock()) manager->emit(event, payload);
}

std::function<void(const Json&)> AppHandle::channel_sender(const std::string& window,
                                                           std::uint64_t channel) const {
    const auto manager = manager_.lock();
    // Returns a sender that ignores its messages, so the caller can use it without testing it
    // first.
    if (!manager) return [](const Json&) {};
    return manager->channel_sender(window, channel);
}

bool AppHandle::post_to_main(LoopTask fn) const {
    const auto manager = manager_.lock();
    return manager && manager->post(std::move(fn));
}

asio::any_io_executor AppHandle::executor() const {
    const auto manager = manager_.lock();
    // With the manager gone the executor is empty, and submitting work to an empty one throws, so
    // callers must test it first.
    return manager ? manager->pool().get_executor() : asio::any_io_executor{};
}

void AppHandle::exit(int code) const {
    // The queued task holds the manager weakly, so a task still waiting in the loop does not keep
    // the manager alive.
    post_to_main([weak = manager_, code] {
        if (const auto manager = weak.lock()) manager->backend().quit(code);
    });
}

std::expected<void, std::string> WindowHandle::send_op(WindowOp op) const {
    return post_for_window(app_, label_,
                           [op = std::move(op)](Backend* backend, const std::string& label) {
                               // The backend may be null by the time the task runs; the operation
                               // is then dropped and the caller is not told.
                               if (backend != nullptr) backend->apply(label, op);
                           });
}

std::expected<std::optional<MonitorInfo>, std::string> WindowHandle::current_monitor() const {
    std::promise<std::optional<MonitorInfo>> promise;
    // The future must be taken here, before the promise moves into the task.
    auto answer = promise.get_future();
    // Only the posted query holds the promise, so a loop that drops it unrun breaks the promise
    // and the wait ends at once.
    auto sent = post_for_window(
        app_, label_,
        [promise = std::move(promise)](Backend* backend, const std::string& label) mutable {
            promise.set_value(backend != nullptr ? backend->current_monitor(label) : std::nullopt);
        });
    if (!sent) return std::unexpected(std::move(sent.error()));
    // Ready covers both an answer and a broken promise; get() tells them apart by throwing. A
    // query that runs after the wait has ended still owns its promise, and its answer is
    // discarded.
    if (answer.wait_for(kMonitorWait) != std::future_status::ready) {
        return std::unexpected(std::string(kReceiveFailed));
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        // The loop dropped the query without running it.
        return std::unexpected(std::string(kReceiveFailed));
    }
}

void WindowHandle::on_window_event(std::function<void(const WindowEvent&)> handler) const {
    if (const auto manager = AppAccess::manager(app_))
        manager->on_window_event(label_, std::move(handler));
}

}  // namespace vexil
