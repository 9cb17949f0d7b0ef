#pragma once
#include "backend/gtk/native_window.hpp"

namespace vexil::gtk {

// Reports the window's state changes, close requests and destruction to the core.
void connect_window_signals(const WindowRef& window);

// The window's current size in device pixels.
PhysicalSize device_size(GtkWindow* window);

}  // namespace vexil::gtk
