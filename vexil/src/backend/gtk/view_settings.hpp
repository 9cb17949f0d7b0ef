#pragma once
#include <webkit2/webkit2.h>

#include "backend/gtk/gobject_ptr.hpp"

namespace vexil::gtk {

// The settings every web view shares. Hidden timer windows must keep counting down, so neither
// their timers nor their animations may be throttled.
GObjectPtr<WebKitSettings> make_view_settings(bool automation);

}  // namespace vexil::gtk
