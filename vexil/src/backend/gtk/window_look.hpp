#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gobject_ptr.hpp"
#include "vexil/config.hpp"

namespace vexil::gtk {

// Title, size, place and window-manager flags of a new window, before it is first shown.
void apply_window_config(GtkWindow* window, const WindowConfig& config);

// Makes `window` show the desktop wherever its page paints nothing. That takes an alpha channel
// and a compositing manager that blends it; without one the clear parts would come out black,
// so an opaque dark grey (#303030) stands behind the page instead. The choice follows the
// compositor as it starts and stops. Call before the window is realised.
void make_transparent(GtkWindow* window, WebKitWebView* view);

// A pixbuf holding its own copy of the icon's RGBA pixels; null when the icon is empty or its
// pixels do not fill its size.
GObjectPtr<GdkPixbuf> icon_pixbuf(const Icon& icon);

}  // namespace vexil::gtk
