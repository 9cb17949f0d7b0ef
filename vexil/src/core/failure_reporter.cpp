#include <atomic>
#include <mutex>
#include <utility>

#include "vexil/failure.hpp"

namespace vexil {
namespace {

struct Installed {
    std::mutex mutex;
    FailureReporter reporter;
};

Installed& installed() {
    static Installed one;
    return one;
}

// Set while a reporter runs: a dialog spins an event loop, in which another failure may come.
std::atomic<bool> reporting{false};

}  // namespace

FailureReporterScope::FailureReporterScope(FailureReporter reporter) {
    auto& slot = installed();
    const std::lock_guard lock(slot.mutex);
    previous_ = std::exchange(slot.reporter, std::move(reporter));
}

FailureReporterScope::~FailureReporterScope() {
    auto& slot = installed();
    const std::lock_guard lock(slot.mutex);
    slot.reporter = std::move(previous_);
}

void report_failure(std::string_view message) {
    FailureReporter reporter;
    {
        auto& slot = installed();
        const std::lock_guard lock(slot.mutex);
        reporter = slot.reporter;
    }
    if (!reporter || reporting.exchange(true)) return;
    reporter(message);
    reporting.store(false);
}

}  // namespace vexil
