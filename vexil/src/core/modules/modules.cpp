/*
 * Hands the caller a new, owned instance of each built-in plug-in, in a fixed order.
 */
#include "core/modules/modules.hpp"

namespace vexil {

std::vector<std::unique_ptr<Plugin>> core_modules() {
    std::vector<std::unique_ptr<Plugin>> modules;
    modules.push_back(make_event_module());
    modules.push_back(make_window_module());
    modules.push_back(make_app_module());
    return modules;
}

}  // namespace vexil
