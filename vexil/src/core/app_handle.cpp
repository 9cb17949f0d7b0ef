#include <chrono>
#include <future>

#include "manager.hpp"
#include "vexil/app.hpp"

namespace vexil {
namespace {
constexpr std::string_view kSendFailed = "runtime error: failed to send message to the webview";
constexpr std::string_view kReceiveFailed = "runtime error: failed to receive message from webview";
// A monitor query that the event loop has not answered by then is given up.
constexpr auto kMonitorWait = std::chrono::seconds(5);
}  // namespace

const Context& AppHandle::context() const { return manager_->context(); }

std::optional<WindowHandle> AppHandle::find_window(std::string_view label) const {
    if (!manager_->has_window(label)) return std::nullopt;
    return WindowHandle(*this, std::string(label));
}

std::vector<std::string> AppHandle::window_labels() const { return manager_->window_labels(); }

void AppHandle::emit(std::string_view event, const Json& payload) const {
    manager_->emit(event, payload);
}

std::function<void(const Json&)> AppHandle::channel_sender(const std::string& window,
                                                           std::uint64_t channel) const {
    return manager_->channel_sender(window, channel);
}

bool AppHandle::post_to_main(std::function<void()> fn) const {
    return manager_->post(std::move(fn));
}

asio::any_io_executor AppHandle::executor() const { return manager_->pool().get_executor(); }

void AppHandle::exit(int code) const {
    const std::weak_ptr<Manager> weak = manager_;
    manager_->post([weak, code] {
        if (auto m = weak.lock()) m->backend().quit(code);
    });
}

std::expected<void, std::string> WindowHandle::send_op(WindowOp op) const {
    const std::weak_ptr<Manager> weak = app_.manager().weak_from_this();
    const bool handed = app_.post_to_main([weak, label = label_, op = std::move(op)] {
        auto m = weak.lock();
        if (m && m->has_window(label)) m->backend().apply(label, op);
    });
    if (!handed) return std::unexpected(std::string(kSendFailed));
    return {};
}

std::expected<std::optional<MonitorInfo>, std::string> WindowHandle::current_monitor() const {
    auto promise = std::make_shared<std::promise<std::optional<MonitorInfo>>>();
    auto answer = promise->get_future();
    const std::weak_ptr<Manager> weak = app_.manager().weak_from_this();
    // Only the posted query holds the promise, so a loop that drops it unrun breaks the promise
    // and the wait ends at once.
    const bool handed = app_.post_to_main([weak, label = label_, promise = std::move(promise)] {
        auto m = weak.lock();
        promise->set_value(m && m->has_window(label) ? m->backend().current_monitor(label)
                                                     : std::nullopt);
    });
    if (!handed) return std::unexpected(std::string(kSendFailed));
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
    app_.manager().on_window_event(label_, std::move(handler));
}

}  // namespace vexil
