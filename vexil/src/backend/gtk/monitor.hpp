#pragma once
#include <optional>

#include "backend/gtk/native_window.hpp"
#include "vexil/window.hpp"

namespace vexil::gtk {

// The monitor that holds the window, in device pixels; nothing when GDK knows none.
std::optional<MonitorInfo> monitor_of(const NativeWindow& window);

}  // namespace vexil::gtk
