/*
 * Builds the list of the shell's own plug-ins and hands their ownership to the caller.
 */
#include "plugins/builtin.hpp"

namespace vexil {

std::vector<std::unique_ptr<Plugin>> builtin_plugins() {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_event_plugin());
    plugins.push_back(make_window_plugin());
    plugins.push_back(make_app_plugin());
    return plugins;
}

}  // namespace vexil
