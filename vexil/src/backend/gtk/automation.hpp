#pragma once
#include <webkit2/webkit2.h>

#include "backend/gtk/native_window.hpp"

namespace vexil::gtk {

// Lets a WebDriver session drive the program: a new session is given the main window's view.
// Only called when automation was asked for; `host` must outlive the context.
void serve_automation(WebKitWebContext* context, WindowHost& host);

}  // namespace vexil::gtk
