#include "manager_owner.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "manager.hpp"

namespace vexil {

// Where the last release of the manager goes. It can only come once the owner has let go, on
// whichever thread held the last reference; the owner, waiting, ends the manager itself.
struct ManagerOwner::Route {
    std::mutex mutex;
    std::condition_variable released;
    std::unique_ptr<Manager> handed;
};

struct ManagerOwner::Deleter {
    std::shared_ptr<Route> route;

    void operator()(Manager* raw) const {
        std::unique_ptr<Manager> manager(raw);
        const std::lock_guard lock(route->mutex);
        route->handed = std::move(manager);
        route->released.notify_all();
    }
};

ManagerOwner::ManagerOwner(std::unique_ptr<Manager> manager)
    : route_(std::make_shared<Route>()),
      manager_(std::unique_ptr<Manager, Deleter>(manager.release(), Deleter{route_})) {}

ManagerOwner::~ManagerOwner() {
    // Nothing of the pool may run once the manager is gone, and a worker holding the manager
    // lets go of it before the pool's threads end.
    manager_->stop_workers();
    manager_.reset();
    std::unique_lock lock(route_->mutex);
    route_->released.wait(lock, [&] { return route_->handed != nullptr; });
    auto handed = std::move(route_->handed);
    lock.unlock();
    handed.reset();
}

}  // namespace vexil
