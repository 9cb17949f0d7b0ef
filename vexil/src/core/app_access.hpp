#pragma once
#include <memory>

#include "vexil/app.hpp"

namespace vexil {

class Manager;

// The manager behind a handle, for the shell's own code. Held for one call at a time: the
// application's end waits for a holder to let go (see ManagerOwner).
struct AppAccess {
    static std::shared_ptr<Manager> manager(const AppHandle& app) { return app.manager_.lock(); }
};

}  // namespace vexil
