#pragma once
#include <asio/any_io_executor.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/config.hpp"
#include "vexil/json.hpp"
#include "vexil/loop_task.hpp"
#include "vexil/window.hpp"

namespace vexil {

class Manager;
class WindowHandle;

// A copyable, thread-safe handle to the running application. Copies keep working after the
// command that received one has answered.
//
// A handle does not own the application: queued work, timers and detached tasks hold handles,
// and the application's end must not wait for them. Once it is gone a handle finds no windows,
// emits and posts nothing and gives an empty executor; its context stays readable. The worker
// pool is stopped and joined before the application goes, so work that runs always finds it.
class AppHandle {
  public:
    AppHandle() = default;
    explicit AppHandle(const std::shared_ptr<Manager>& manager);

    const Context& context() const { return *context_; }
    const PackageInfo& package() const { return context().package; }

    std::optional<WindowHandle> find_window(std::string_view label) const;
    std::vector<std::string> window_labels() const;

    // Broadcasts to every listener of `event` in every page.
    void emit(std::string_view event, const Json& payload) const;

    // A sender of messages to the channel `channel` that the page of `window` opened: what is
    // sent after the window has gone is dropped, and a document the page loads anew has other
    // channel numbers, so its client drops what was meant for the one before. Usable from any
    // thread, also after the application has ended (then it does nothing); messages arrive in
    // the order they were sent.
    std::function<void(const Json&)> channel_sender(const std::string& window,
                                                    std::uint64_t channel) const;

    // Hands `fn` to the event-loop thread; false when the loop no longer takes messages.
    bool post_to_main(LoopTask fn) const;

    // The worker pool that runs commands and timers.
    asio::any_io_executor executor() const;

    // Ends the event loop; the process exits with `code`.
    void exit(int code) const;

    // False once the application is gone.
    explicit operator bool() const { return !manager_.expired(); }

  private:
    friend struct AppAccess;
    std::weak_ptr<Manager> manager_;
    std::shared_ptr<const Context> context_;
};

// One window with its web view, found by label. Copies stay valid after the window is gone;
// operations on a destroyed window are handed over and then do nothing.
class WindowHandle {
  public:
    WindowHandle(AppHandle app, std::string label)
        : app_(std::move(app)), label_(std::move(label)) {}

    const std::string& label() const { return label_; }
    const AppHandle& app() const { return app_; }

    // Hands the operation to the event loop without waiting for it. Fails with
    // "runtime error: failed to send message to the webview" when the loop no longer takes
    // messages.
    std::expected<void, std::string> send_op(WindowOp op) const;

    // Asks the event loop for the monitor that holds the window and waits for the answer.
    // Fails with "runtime error: failed to send message to the webview", or with
    // "runtime error: failed to receive message from webview" when no answer comes in time.
    std::expected<std::optional<MonitorInfo>, std::string> current_monitor() const;

    // Broadcasts to every listener of `event` in every page, this window's or not: the window only
    // decides whether the caller sends at all (commands send once per window that exists).
    void broadcast(std::string_view event, const Json& payload) const { app_.emit(event, payload); }

    // Called on the event-loop thread for every event of this window.
    void on_window_event(std::function<void(const WindowEvent&)> handler) const;

  private:
    AppHandle app_;
    std::string label_;
};

}  // namespace vexil
