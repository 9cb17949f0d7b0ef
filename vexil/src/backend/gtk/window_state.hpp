#pragma once
#include <optional>

#include "backend/gtk/native_window.hpp"
#include "vexil/backend.hpp"

namespace vexil::gtk {

// What the window shows now, sizes and positions in device pixels; none once it is destroyed.
std::optional<WindowState> state_of(const NativeWindow& window);

}  // namespace vexil::gtk
