/*
 * Keeps only failures younger than `within_` and compares their number with `limit_`.
 */
#include "crash_window.hpp"

namespace vexil {

bool CrashWindow::record(Clock::time_point at) {
    recent_.push_back(at);
    while (!recent_.empty() && at - recent_.front() >= within_) recent_.pop_front();
    return recent_.size() >= limit_;
}

}  // namespace vexil
