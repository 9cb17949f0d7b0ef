#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vexil::updater {

// Runs long operations (requests that may take minutes) on threads of their own, so that
// they never hold the shell's small worker pool. Stopping asks them to stop and waits for them;
// a stop that runs on one of these threads (when its work held the last reference to the
// application) waits for the others only.
class Workers {
  public:
    Workers() : state_(std::make_shared<State>()) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { stop(); }

    void spawn(std::move_only_function<void(std::stop_token)> work);
    void stop();

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t running = 0;
        std::stop_source stop;
    };
    std::shared_ptr<State> state_;
};

}  // namespace vexil::updater
