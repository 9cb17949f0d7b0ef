#pragma once
#include <expected>
#include <string>
#include <vexil/invoke.hpp>

namespace kestrel {

// Commands that steer the ring countdown and the floating clock. Each looks its windows up by
// label on every call, hands its operations to the event loop in order without waiting for
// them, and fails only with the text of a hand-over that failed (or of the monitor query).

// Minimises the ring countdown.
std::expected<void, std::string> minimize_window(const vexil::Invoke& call);
// `alwaysOnTop`: pins or unpins the ring countdown and the floating clock.
std::expected<void, std::string> set_always_on_top(const vexil::Invoke& call);
// Starts a system move of the floating clock, or of the ring when the ring asks; never fails.
std::expected<void, std::string> start_dragging(const vexil::Invoke& call);
// Hides the ring countdown and the floating clock, and a text timer that asks for it.
std::expected<void, std::string> close_window(const vexil::Invoke& call);
// Pins the ring countdown and makes it a 220 x 50 strip at the top centre of its monitor.
std::expected<void, std::string> minimize_pomodoro_window(const vexil::Invoke& call);
// Gives the ring countdown 280 x 320, centred on its monitor.
std::expected<void, std::string> restore_pomodoro_window(const vexil::Invoke& call);

}  // namespace kestrel
