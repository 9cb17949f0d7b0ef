/*
 * Builds the event payloads in layers: the floating clock's state extends the time state and the
 * full task extends that, while the named start extends the bare one. A key changed in a lower
 * builder therefore changes in each payload above it.
 */
#include "commands/timer_events.hpp"

#include <string>

namespace kestrel::events {

vexil::Json time_state(std::uint32_t time_left, bool is_running) {
    vexil::Json payload = vexil::Json::object();
    payload["isRunning"] = is_running;
    payload["timeLeft"] = time_left;
    return payload;
}

// For example, "Read", 1500 and false give autoStart true, isRunning false, taskName "Read" and
// timeLeft 1500.
vexil::Json full_task(std::string_view task_name, std::uint32_t time_left, bool is_running) {
    vexil::Json payload = floating_clock_state(task_name, time_left, is_running);
    payload["autoStart"] = true;
    return payload;
}

vexil::Json floating_clock_state(std::string_view task_name, std::uint32_t time_left,
                                 bool is_running) {
    vexil::Json payload = time_state(time_left, is_running);
    // The text is copied, so the payload does not depend on the caller's string.
    payload["taskName"] = std::string(task_name);
    return payload;
}

vexil::Json named_start(std::string_view task_name) {
    vexil::Json payload = bare_start();
    payload["taskName"] = std::string(task_name);
    return payload;
}

vexil::Json bare_start() {
    vexil::Json payload = vexil::Json::object();
    payload["autoStart"] = true;
    return payload;
}

vexil::Json completion(std::string_view task_name, std::uint32_t pomodoro_count) {
    vexil::Json payload = vexil::Json::object();
    payload["taskName"] = std::string(task_name);
    payload["pomodoroCount"] = pomodoro_count;
    return payload;
}

vexil::Json empty() { return vexil::Json::object(); }

}  // namespace kestrel::events
