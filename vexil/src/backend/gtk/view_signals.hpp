#pragma once
#include "backend/gtk/native_window.hpp"

namespace vexil::gtk {

// Messages from the page, page loads, navigation policy, new-window requests, the button presses
// a system move continues, the context menu, and (with automation) the automation's request to
// close the view.
void connect_view_signals(const WindowRef& window, WebKitUserContentManager* content);

}  // namespace vexil::gtk
