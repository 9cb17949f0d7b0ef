#pragma once
#include <memory>

namespace vexil {

class Manager;

// The application's one strong reference to its manager. Other threads hold the manager only
// for a moment (a handle locked for one call), but one may still hold it when the application
// lets go, and the manager would then end on that thread, taking GTK's widgets with it. So the
// last release is handed back to the thread that lets go of the application, which waits for it:
// the manager always ends there, on the event loop's thread in the program.
class ManagerOwner {
  public:
    explicit ManagerOwner(std::unique_ptr<Manager> manager);
    ManagerOwner(const ManagerOwner&) = delete;
    ManagerOwner& operator=(const ManagerOwner&) = delete;
    // Stops the manager's workers, lets go and returns once the manager has ended, on this thread.
    ~ManagerOwner();

    const std::shared_ptr<Manager>& get() const { return manager_; }

  private:
    struct Route;
    struct Deleter;
    std::shared_ptr<Route> route_;
    std::shared_ptr<Manager> manager_;
};

}  // namespace vexil
