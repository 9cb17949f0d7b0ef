#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "backend/gtk/gobject_ptr.hpp"
#include "vexil/config.hpp"

namespace vexil::gtk {

// A pixbuf holding its own copy of the icon's RGBA pixels; null when the icon is empty or its
// pixels do not fill its size.
GObjectPtr<GdkPixbuf> icon_pixbuf(const Icon& icon);

}  // namespace vexil::gtk
