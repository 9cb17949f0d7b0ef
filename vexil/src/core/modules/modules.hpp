#pragma once
#include <memory>
#include <vector>

#include "vexil/plugin.hpp"

namespace vexil {

// The shell's own modules, which every page has and reaches as plug-ins: event, window and app.
// The manager registers them after the application's plug-ins.
std::vector<std::unique_ptr<Plugin>> core_modules();

std::unique_ptr<Plugin> make_event_module();
std::unique_ptr<Plugin> make_window_module();
std::unique_ptr<Plugin> make_app_module();

}  // namespace vexil
