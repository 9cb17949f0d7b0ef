#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vexil::gtk {

// Makes `window` show the desktop wherever its page paints nothing. That takes an alpha channel
// and a compositing manager that blends it; without one the clear parts would come out black,
// so an opaque dark grey (#303030) stands behind the page instead. The choice follows the
// compositor as it starts and stops. Call before the window is realised.
void make_transparent(GtkWindow* window, WebKitWebView* view);

}  // namespace vexil::gtk
