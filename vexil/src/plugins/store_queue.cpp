#include "plugins/store_queue.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "vexil/environment.hpp"
#include "vexil/log.hpp"

namespace vexil::store {
namespace {

struct WriteJob {
    std::string key;
    std::uint64_t generation = 0;
    std::string text;
    std::vector<WriteQueue::Done> done;
};

using Job = std::variant<WriteJob, WriteQueue::Task>;

}  // namespace

struct WriteQueue::State {
    explicit State(WriteFn fn) : write(std::move(fn)) {}

    // Carries out queued jobs until none is left; with `wait`, then waits for more until
    // stopped.
    void drain(bool wait) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                if (wait) wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            carry_out(job);
        }
    }

    void carry_out(Job& job) {
        if (auto* task = std::get_if<Task>(&job)) {
            try {
                (*task)();
            } catch (const std::exception& e) {
                // The task's call is rejected when the task goes unanswered.
                log(Level::Error, "vexil::store", e.what());
            }
            return;
        }
        auto& w = std::get<WriteJob>(job);
        Outcome outcome;
        try {
            outcome = write(w.key, w.generation, w.text);
        } catch (const std::exception& e) {
            outcome = std::unexpected(e.what());
        }
        if (!outcome) log(Level::Warn, "vexil::store", outcome.error());
        for (auto& done : w.done) done(outcome);
    }

    const WriteFn write;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
};

WriteQueue::WriteQueue(WriteFn write)
    : state_(std::make_shared<State>(std::move(write))), thread_([state = state_] {
          pthread_setname_np(pthread_self(), "vexil store");
          set_thread_name("vexil store");
          state->drain(true);
      }) {}

WriteQueue::~WriteQueue() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (std::this_thread::get_id() != thread_.get_id()) {
        thread_.join();
        return;
    }
    // Gone from within one of its own answers (that answer held the last reference to the
    // application): the rest is finished here, and the thread, which holds the state, ends as
    // soon as that answer returns.
    state_->drain(false);
    thread_.detach();
}

void WriteQueue::write(std::string key, std::uint64_t generation, std::string text, Done done) {
    std::string replaced;  // freed outside the lock
    {
        const std::lock_guard lock(state_->mutex);
        for (auto& job : state_->jobs) {
            auto* waiting = std::get_if<WriteJob>(&job);
            if (!waiting || waiting->key != key) continue;
            waiting->generation = generation;
            replaced = std::exchange(waiting->text, std::move(text));
            waiting->done.push_back(std::move(done));
            return;
        }
        std::vector<Done> callers;
        callers.push_back(std::move(done));
        state_->jobs.emplace_back(
            WriteJob{std::move(key), generation, std::move(text), std::move(callers)});
    }
    state_->wake.notify_one();
}

void WriteQueue::run(Task task) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->jobs.emplace_back(std::move(task));
    }
    state_->wake.notify_one();
}

}  // namespace vexil::store
