#pragma once
#include <expected>
#include <string>
#include <vexil/invoke.hpp>

namespace kestrel {

// Openers: each shows and activates one timer window, found by label, and all but
// `open_pomodoro_window` then start that window's delayed update sender. A window that is
// missing fails the call with its label followed by "窗口未找到".
std::expected<void, std::string> open_pomodoro_window(const vexil::Invoke& call);
// `taskName`
std::expected<void, std::string> open_pomodoro_window_with_task(const vexil::Invoke& call);
std::expected<void, std::string> open_pure_countdown_window(const vexil::Invoke& call);
std::expected<void, std::string> open_simple_timer_window(const vexil::Invoke& call);
std::expected<void, std::string> open_auto_timer_window(const vexil::Invoke& call);
// `taskName`, `timeLeft`, `isRunning`
std::expected<void, std::string> open_draggable_pomodoro_window(const vexil::Invoke& call);

}  // namespace kestrel
