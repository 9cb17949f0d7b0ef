#pragma once
#include <chrono>
#include <cstddef>
#include <deque>

namespace vexil {

// Counts failures over a sliding stretch of time, to tell a one-off from a failure that keeps
// coming back.
class CrashWindow {
  public:
    using Clock = std::chrono::steady_clock;

    CrashWindow(std::size_t limit, Clock::duration within) : limit_(limit), within_(within) {}

    // Records one failure at `at`; true when it is the `limit`-th within the stretch that ends
    // at `at`.
    bool record(Clock::time_point at);

  private:
    std::size_t limit_;
    Clock::duration within_;
    std::deque<Clock::time_point> recent_;
};

}  // namespace vexil
