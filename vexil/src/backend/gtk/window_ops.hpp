#pragma once
#include "backend/gtk/native_window.hpp"
#include "vexil/window.hpp"

namespace vexil::gtk {

// Carries out one operation on a live window.
void apply_op(NativeWindow& window, const WindowOp& op);

}  // namespace vexil::gtk
