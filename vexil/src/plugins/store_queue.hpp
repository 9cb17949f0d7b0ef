#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vexil::store {

// Runs the store's file work on one thread of its own, in the order it was asked for, so that a
// read sees every write asked for before it. A write waiting behind other work takes the place
// of the waiting write of the same key, if any: only the latest is carried out, and every call
// it replaced learns its outcome. Going away finishes everything queued, then ends the thread.
class WriteQueue {
  public:
    using Outcome = std::expected<void, std::string>;
    using WriteFn = std::function<Outcome(const std::string& key, std::uint64_t generation,
                                          const std::string& text)>;
    using Done = std::move_only_function<void(const Outcome&)>;
    using Task = std::move_only_function<void()>;

    // Throws std::system_error when no thread can be started.
    explicit WriteQueue(WriteFn write);
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;
    ~WriteQueue();

    void write(std::string key, std::uint64_t generation, std::string text, Done done);
    void run(Task task);

  private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace vexil::store
