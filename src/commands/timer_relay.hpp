#pragma once
#include <expected>
#include <string>
#include <vexil/invoke.hpp>

namespace kestrel {

// Relay commands: they carry the timer state between the main window and the timer pages as
// events. Each emit reaches every listener of its name in every page, so a command that emits
// once per existing window delivers that many copies to each listener.

// `timeLeft`, `isRunning`: update-time once per existing timer window.
std::expected<void, std::string> send_time_update(const vexil::Invoke& call);
// `taskName`, `pomodoroCount`: time-complete when the ring countdown exists.
std::expected<void, std::string> send_time_complete(const vexil::Invoke& call);
// `taskName`, `timeLeft`, `isRunning`: update-task for the ring countdown and the floating clock.
std::expected<void, std::string> send_task_update(const vexil::Invoke& call);
// toggle-timer to the main window, from the floating clock's start/pause button.
std::expected<void, std::string> toggle_pomodoro_timer(const vexil::Invoke& call);

}  // namespace kestrel
