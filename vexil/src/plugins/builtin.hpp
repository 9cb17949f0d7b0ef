#pragma once
#include <memory>
#include <vector>

#include "vexil/plugin.hpp"

namespace vexil {

// The shell's own modules that pages reach as plug-ins: event, window and app.
std::vector<std::unique_ptr<Plugin>> builtin_plugins();

std::unique_ptr<Plugin> make_event_plugin();
std::unique_ptr<Plugin> make_window_plugin();
std::unique_ptr<Plugin> make_app_plugin();

}  // namespace vexil
