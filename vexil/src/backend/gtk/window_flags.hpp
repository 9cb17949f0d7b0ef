#pragma once
#include <gtk/gtk.h>

#include "vexil/config.hpp"

namespace vexil::gtk {

// Title, size, place and window-manager flags of a new window, before it is first shown.
void apply_window_config(GtkWindow* window, const WindowConfig& config);

// Holds a window that the user may not resize at exactly this size (minimum and maximum size
// hints), also when it is hidden.
void hold_size(GtkWindow* window, gint width, gint height);

}  // namespace vexil::gtk
