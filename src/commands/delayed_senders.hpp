#pragma once
#include <cstdint>
#include <string>
#include <vexil/app.hpp>

namespace kestrel {

// Delayed update senders: each call starts a detached task on the worker pool that emits
// `update-task` five times over the following seconds and then ends. Waits are timers, so a
// waiting sender holds no thread, and any number of senders run side by side.
//
// The label senders wait base + 200 ms * a before attempt a = 0..4 (base: 300 ms when the
// window existed when the opener looked, else 1000 ms), look their window up again and emit
// only when it is there.
void send_update_task_to_auto_timer(vexil::AppHandle app, bool window_existed);
void send_update_task_to_simple_timer(vexil::AppHandle app, bool window_existed);
void send_update_task_to_pure_countdown(vexil::AppHandle app, bool window_existed);
void send_update_task_to_pomodoro_window(vexil::AppHandle app, std::string task_name,
                                         bool window_existed);

// The floating clock's sender waits 1000 ms, then five times 200 ms before each emit, through
// the handle its opener found, with the values it was given.
void send_update_task_to_draggable_pomodoro(vexil::WindowHandle window, std::string task_name,
                                            std::uint32_t time_left, bool is_running);

}  // namespace kestrel
