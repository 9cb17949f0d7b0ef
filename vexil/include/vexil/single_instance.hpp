#pragma once
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace vexil {

struct InstanceOptions {
    // How long a start waits for the process that holds the folder to answer; that process may
    // itself still be starting.
    std::chrono::milliseconds wait{10000};
};

// This process's claim on a data folder: a lock the system releases when the process ends,
// however it ends, and a socket in the folder on which later starts hand over.
class InstanceLock {
  public:
    struct State;
    explicit InstanceLock(std::unique_ptr<State> state);
    InstanceLock(InstanceLock&&) noexcept;
    InstanceLock& operator=(InstanceLock&&) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Stops serving and gives the folder up.
    ~InstanceLock();

    // Calls `activate`, on a thread of the lock's own, each time a later start hands over to
    // this process; that start is told so once `activate` has returned true. False means that
    // this process cannot show itself and is ending: the later start then waits for the folder
    // and takes it. Once per lock.
    void serve(std::function<bool()> activate);

  private:
    std::unique_ptr<State> state_;
};

// Another process holds the folder and has shown itself.
struct HandedOver {};

// Another process holds the folder and did not answer within the wait: it is alive (the system
// would have released its lock otherwise) but stuck or stopped.
struct NoAnswer {
    std::chrono::milliseconds waited;
};

using InstanceClaim = std::variant<InstanceLock, HandedOver, NoAnswer>;

// Claims `dir` (created when missing) for this process, or hands over to the process that holds
// it. A lock or socket left behind by a process that has ended never stands in the way. Fails
// when the folder cannot be used.
std::expected<InstanceClaim, std::string> claim_instance(const std::filesystem::path& dir,
                                                         InstanceOptions options = {});

}  // namespace vexil
