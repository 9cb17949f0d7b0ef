#pragma once
#include <webkit2/webkit2.h>

namespace vexil::gtk {

// The web view's "context-menu" handler. A page is not a browser tab: only a text field gets a
// menu, with just the editing items WebKit proposes (cut, copy, paste, input methods, spelling,
// ...). A page that cancels contextmenu itself never gets here.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                         WebKitHitTestResult* hit, gpointer data);

}  // namespace vexil::gtk
