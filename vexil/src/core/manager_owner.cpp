#include "manager_owner.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "manager.hpp"

namespace vexil {

// Where the last release of the manager goes.
struct ManagerOwner::Route {
    std::mutex mutex;
    std::condition_variable released;
    // The thread letting go of the application, once it does.
    std::optional<std::thread::id> owner;
    // A manager whose last reference went on another thread, for the owner to end.
    std::unique_ptr<Manager> handed;
    bool ended = false;
};

struct ManagerOwner::Deleter {
    std::shared_ptr<Route> route;

    void operator()(Manager* raw) const {
        std::unique_ptr<Manager> manager(raw);
        std::unique_lock lock(route->mutex);
        if (route->owner == std::this_thread::get_id()) {
            lock.unlock();
            manager.reset();
            lock.lock();
            route->ended = true;
        } else {
            route->handed = std::move(manager);
        }
        route->released.notify_all();
    }
};

ManagerOwner::ManagerOwner(std::unique_ptr<Manager> manager)
    : route_(std::make_shared<Route>()),
      manager_(std::unique_ptr<Manager, Deleter>(manager.release(), Deleter{route_})) {}

ManagerOwner::~ManagerOwner() { release(); }

void ManagerOwner::release() {
    if (!manager_) return;
    // Nothing of the pool may run once the manager is gone, and a worker holding the manager
    // lets go of it before the pool's threads end.
    manager_->stop_workers();
    {
        const std::lock_guard lock(route_->mutex);
        route_->owner = std::this_thread::get_id();
    }
    manager_.reset();
    std::unique_lock lock(route_->mutex);
    route_->released.wait(lock, [&] { return route_->ended || route_->handed; });
    auto handed = std::move(route_->handed);
    lock.unlock();
    handed.reset();
}

}  // namespace vexil
