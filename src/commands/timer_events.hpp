#pragma once
#include <cstdint>
#include <string_view>
#include <vexil/json.hpp>

namespace kestrel::events {

// The timer events that the native commands emit to the pages.
inline constexpr std::string_view kUpdateTime = "update-time";
inline constexpr std::string_view kUpdateTask = "update-task";
inline constexpr std::string_view kTimeComplete = "time-complete";
inline constexpr std::string_view kToggleTimer = "toggle-timer";

// Payloads are JSON objects whose keys serialise in ascending byte order and whose numbers are
// integers; the pages tell the variants apart by the fields that are present.

// update-time: {isRunning, timeLeft}
vexil::Json time_state(std::uint32_t time_left, bool is_running);
// update-task from send_task_update: {autoStart: true, isRunning, taskName, timeLeft}
vexil::Json full_task(std::string_view task_name, std::uint32_t time_left, bool is_running);
// update-task from the floating clock's sender: {isRunning, taskName, timeLeft}
vexil::Json floating_clock_state(std::string_view task_name, std::uint32_t time_left,
                                 bool is_running);
// update-task from the ring countdown's sender: {autoStart: true, taskName}
vexil::Json named_start(std::string_view task_name);
// update-task from the other label senders: {autoStart: true}
vexil::Json bare_start();
// time-complete: {pomodoroCount, taskName}
vexil::Json completion(std::string_view task_name, std::uint32_t pomodoro_count);
// toggle-timer and the window-state events: {}
vexil::Json empty();

}  // namespace kestrel::events
