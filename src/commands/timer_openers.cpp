#include "commands/timer_openers.hpp"

#include <fmt/format.h>

#include <vexil/args.hpp>
#include <vexil/console.hpp>

#include "commands/delayed_senders.hpp"
#include "config/windows.hpp"

namespace kestrel {
namespace {

namespace op = vexil::op;

std::string not_found(std::string_view label) { return fmt::format("{}窗口未找到", label); }

std::expected<void, std::string> show_and_activate(const vexil::WindowHandle& window) {
    if (auto sent = window.send_op(op::Show{}); !sent) return sent;
    return window.send_op(op::SetFocus{});
}

// Looks the label up, once more at once when the first lookup misses, then shows and activates
// the window. Gives the handle for the sender. Windows are made once, at start, so the second
// lookup finds nothing the first missed; it costs one map lookup and keeps the openers' steps
// the same for every window, the floating clock's included (see below).
std::expected<vexil::WindowHandle, std::string> open(const vexil::AppHandle& app,
                                                     std::string_view label) {
    auto window = app.find_window(label);
    if (!window) window = app.find_window(label);
    if (!window) return std::unexpected(not_found(label));
    if (auto shown = show_and_activate(*window); !shown) return std::unexpected(shown.error());
    return *window;
}

// The openers with a label sender: whether the window was there before the opening lookups
// decides the sender's first wait.
template <class StartSender>
std::expected<void, std::string> open_with_sender(const vexil::AppHandle& app,
                                                  std::string_view label, StartSender start) {
    const bool window_existed = app.find_window(label).has_value();
    if (auto opened = open(app, label); !opened) return std::unexpected(opened.error());
    start(window_existed);
    return {};
}

}  // namespace

std::expected<void, std::string> open_pomodoro_window(const vexil::Invoke& call) {
    if (auto opened = open(call.app, config::kPomodoroWindow); !opened) {
        return std::unexpected(opened.error());
    }
    return {};
}

std::expected<void, std::string> open_pomodoro_window_with_task(const vexil::Invoke& call) {
    auto task_name =
        vexil::read_arg<std::string>(call, "open_pomodoro_window_with_task", "taskName");
    if (!task_name) return std::unexpected(task_name.error());
    return open_with_sender(call.app, config::kPomodoroWindow, [&](bool window_existed) {
        send_update_task_to_pomodoro_window(call.app, std::move(*task_name), window_existed);
    });
}

std::expected<void, std::string> open_pure_countdown_window(const vexil::Invoke& call) {
    return open_with_sender(call.app, config::kPureCountdownWindow, [&](bool window_existed) {
        send_update_task_to_pure_countdown(call.app, window_existed);
    });
}

std::expected<void, std::string> open_simple_timer_window(const vexil::Invoke& call) {
    return open_with_sender(call.app, config::kSimpleTimerWindow, [&](bool window_existed) {
        send_update_task_to_simple_timer(call.app, window_existed);
    });
}

std::expected<void, std::string> open_auto_timer_window(const vexil::Invoke& call) {
    return open_with_sender(call.app, config::kAutoTimerWindow, [&](bool window_existed) {
        send_update_task_to_auto_timer(call.app, window_existed);
    });
}

std::expected<void, std::string> open_draggable_pomodoro_window(const vexil::Invoke& call) {
    constexpr std::string_view kCommand = "open_draggable_pomodoro_window";
    auto task_name = vexil::read_arg<std::string>(call, kCommand, "taskName");
    if (!task_name) return std::unexpected(task_name.error());
    const auto time_left = vexil::read_arg<std::uint32_t>(call, kCommand, "timeLeft");
    if (!time_left) return std::unexpected(time_left.error());
    const auto is_running = vexil::read_arg<bool>(call, kCommand, "isRunning");
    if (!is_running) return std::unexpected(is_running.error());

    const auto label = config::kDraggablePomodoroWindow;
    auto window = call.app.find_window(label);
    if (window) {
        if (auto shown = show_and_activate(*window); !shown) return shown;
        vexil::print_line("Draggable pomodoro window already exists, showing it");
    } else {
        // The same lookup again, which finds a window only if it was made in between. Kept for
        // the console lines around it: they tell which way the opener went, and what reads the
        // program's output (the end-to-end tests, a user's bug report) relies on them.
        vexil::print_line("Draggable pomodoro window not found, trying to get from config");
        window = call.app.find_window(label);
        if (!window) return std::unexpected(not_found(label));
        if (auto shown = show_and_activate(*window); !shown) return shown;
        vexil::print_line("Draggable pomodoro window found from config, showing it");
    }
    send_update_task_to_draggable_pomodoro(*window, std::move(*task_name), *time_left, *is_running);
    return {};
}

}  // namespace kestrel
