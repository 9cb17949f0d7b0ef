#pragma once
#include "backend/gtk/native_window.hpp"

namespace vexil::gtk {

// Messages from the page, page loads, the end of its web process, navigation policy, new-window
// requests, the button presses a system move continues, the context menu, and (with automation)
// the automation's request to close the view.
void connect_view_signals(const WindowRef& window, WebKitUserContentManager* content);

// The part of those that belongs to the view itself, for a view that replaces another in the
// same window and with the same content manager.
void connect_web_view_signals(const WindowRef& window);

}  // namespace vexil::gtk
