#include "plugins/updater/workers.hpp"

#include <exception>
#include <system_error>

#include "vexil/log.hpp"

namespace vexil::updater {
namespace {
thread_local bool on_worker = false;
}

void Workers::spawn(std::move_only_function<void(std::stop_token)> work) {
    {
        const std::lock_guard lock(state_->mutex);
        ++state_->running;
    }
    auto run = [state = state_, work = std::move(work)]() mutable {
        on_worker = true;
        try {
            work(state->stop.get_token());
        } catch (const std::exception& e) {
            // The work's unanswered call is rejected when the work goes.
            log(Level::Error, "vexil::updater", e.what());
        }
        work = nullptr;  // what the work held goes before it counts as finished
        const std::lock_guard lock(state->mutex);
        --state->running;
        state->idle.notify_all();
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::system_error& e) {
        // No thread: the work is dropped, and its call rejected with it.
        log(Level::Error, "vexil::updater", e.what());
        const std::lock_guard lock(state_->mutex);
        --state_->running;
    }
}

void Workers::stop() {
    state_->stop.request_stop();
    const std::size_t self = on_worker ? 1 : 0;
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->running <= self; });
}

}  // namespace vexil::updater
