#pragma once
#include <webkit2/webkit2.h>

namespace vexil::gtk {

// A page is not a browser tab: it navigates only within the shell's origin (mailto links go to
// the desktop's mail handler), opens no new windows, and offers a context menu only in text
// fields, with just the editing items.
void apply_page_policy(WebKitWebView* view);

}  // namespace vexil::gtk
