#pragma once
#include <string_view>

namespace vexil {

// One line to standard output / standard error, flushed at once so that a reader on a pipe sees
// it when it happens. Writes to a closed stream are dropped silently.
void print_line(std::string_view line);
void eprint_line(std::string_view line);

// Stops the process after a failure that nothing can recover from: writes `message` as one line
// to standard error, shows it through the installed failure reporter (vexil/failure.hpp), if
// any, and exits with code 101 once the reporter has returned.
[[noreturn]] void fail(std::string_view message);

}  // namespace vexil
