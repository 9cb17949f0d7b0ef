#include "plugins/updater/workers.hpp"

namespace vexil::updater {
namespace {
thread_local bool on_worker = false;
}

void Workers::spawn(std::move_only_function<void(std::stop_token)> work) {
    {
        const std::lock_guard lock(state_->mutex);
        ++state_->running;
    }
    std::thread([state = state_, work = std::move(work)]() mutable {
        on_worker = true;
        work(state->stop.get_token());
        work = nullptr;  // what the work held goes before it counts as finished
        const std::lock_guard lock(state->mutex);
        --state->running;
        state->idle.notify_all();
    }).detach();
}

void Workers::stop() {
    state_->stop.request_stop();
    const std::size_t self = on_worker ? 1 : 0;
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->running <= self; });
}

}  // namespace vexil::updater
