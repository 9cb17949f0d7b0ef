#pragma once
#include <memory>
#include <vector>

#include "vexil/plugin.hpp"

namespace vexil {

// The shell's own modules that pages reach as plug-ins (event, ...).
std::vector<std::unique_ptr<Plugin>> builtin_plugins();

}  // namespace vexil
