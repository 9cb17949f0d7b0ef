/*
 * Passes timer state from a command on to the pages as events. A command with arguments reads them
 * all before it emits, so a bad one fails the call with nothing sent, and the first that fails
 * gives the error text. Windows are then looked up by label; a missing one is skipped and the
 * command still succeeds.
 */
#include "commands/timer_relay.hpp"

#include <fmt/format.h>

#include <array>
#include <vexil/args.hpp>
#include <vexil/console.hpp>

#include "commands/timer_events.hpp"
#include "config/windows.hpp"

namespace kestrel {

std::expected<void, std::string> send_time_update(const vexil::Invoke& call) {
    constexpr std::string_view kCommand = "send_time_update";
    const auto time_left = vexil::read_arg<std::uint32_t>(call, kCommand, "timeLeft");
    if (!time_left) return std::unexpected(time_left.error());
    const auto is_running = vexil::read_arg<bool>(call, kCommand, "isRunning");
    if (!is_running) return std::unexpected(is_running.error());

    constexpr std::array kTimerWindows = {config::kPomodoroWindow, config::kPureCountdownWindow,
                                          config::kSimpleTimerWindow, config::kAutoTimerWindow,
                                          config::kDraggablePomodoroWindow};
    const auto payload = events::time_state(*time_left, *is_running);
    // One broadcast per timer window that exists, each to every listener in every page: the
    // floating clock hears every update five times. Its page only sets its display from the
    // newest one, so the copies change nothing it shows; the count goes with the windows that
    // exist, hidden ones included, which is what the timer pages were built against.
    for (const auto label : kTimerWindows) {
        // The window found decides only whether a copy is sent, not who gets it: with two of the
        // five present, each listener gets two.
        if (auto window = call.app.find_window(label))
            window->broadcast(events::kUpdateTime, payload);
    }
    // The result is the same when no timer window exists, so the caller cannot tell from it
    // whether anything was sent.
    return {};
}

std::expected<void, std::string> send_time_complete(const vexil::Invoke& call) {
    constexpr std::string_view kCommand = "send_time_complete";
    const auto task_name = vexil::read_arg<std::string>(call, kCommand, "taskName");
    if (!task_name) return std::unexpected(task_name.error());
    const auto count = vexil::read_arg<std::uint32_t>(call, kCommand, "pomodoroCount");
    if (!count) return std::unexpected(count.error());

    // Only the ring's presence counts here: without it the completion is dropped, even if the
    // floating clock exists; with it there is exactly one broadcast.
    if (auto ring = call.app.find_window(config::kPomodoroWindow)) {
        ring->broadcast(events::kTimeComplete, events::completion(*task_name, *count));
    }
    return {};
}

std::expected<void, std::string> send_task_update(const vexil::Invoke& call) {
    constexpr std::string_view kCommand = "send_task_update";
    const auto task_name = vexil::read_arg<std::string>(call, kCommand, "taskName");
    if (!task_name) return std::unexpected(task_name.error());
    const auto time_left = vexil::read_arg<std::uint32_t>(call, kCommand, "timeLeft");
    if (!time_left) return std::unexpected(time_left.error());
    const auto is_running = vexil::read_arg<bool>(call, kCommand, "isRunning");
    if (!is_running) return std::unexpected(is_running.error());

    // One payload serves both broadcasts, so the copies are identical; `autoStart` is true even
    // when `isRunning` is false.
    const auto payload = events::full_task(*task_name, *time_left, *is_running);
    if (auto ring = call.app.find_window(config::kPomodoroWindow)) {
        ring->broadcast(events::kUpdateTask, payload);
        vexil::print_line(fmt::format(
            "Sent update-task event from send_task_update: {} with autoStart=true", *task_name));
    }
    // Checked apart from the ring: with both windows present each listener gets two copies, with
    // the clock alone just one.
    if (auto clock = call.app.find_window(config::kDraggablePomodoroWindow)) {
        clock->broadcast(events::kUpdateTask, payload);
        vexil::print_line(fmt::format(
            "Sent update-task event to draggable pomodoro window: {} with time_left: {} and "
            "is_running: {}",
            *task_name, *time_left, *is_running));
    }
    return {};
}

std::expected<void, std::string> toggle_pomodoro_timer(const vexil::Invoke& call) {
    // The event carries no state, so a listener has to know for itself whether the timer is
    // running.
    if (auto main = call.app.find_window(config::kMainWindow)) {
        main->broadcast(events::kToggleTimer, events::empty());
        vexil::print_line("Sent toggle-timer event to main window");
    }
    return {};
}

}  // namespace kestrel
