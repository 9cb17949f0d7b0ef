#pragma once
#include <gtk/gtk.h>

#include "vexil/config.hpp"

namespace vexil::gtk {

// Title, size, place and window-manager flags of a new window, before it is first shown.
void apply_window_config(GtkWindow* window, const WindowConfig& config);

}  // namespace vexil::gtk
