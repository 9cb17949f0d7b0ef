#pragma once

namespace vexil::gtk {

// GTK and WebKit may be touched only on the thread that initialised them.
void record_gtk_thread();
bool on_gtk_thread();
// Whether GTK has been started for the shell, on any thread.
bool gtk_thread_recorded();

}  // namespace vexil::gtk

#ifdef NDEBUG
#define VEXIL_ASSERT_GTK_THREAD() ((void)0)
#else
#include <cassert>
#define VEXIL_ASSERT_GTK_THREAD() assert(::vexil::gtk::on_gtk_thread())
#endif
