#pragma once
#include <expected>
#include <string>

namespace vexil::gtk {

// Starts GTK on the calling thread, on X11, with the program's name and the windows' class set
// where GTK reads them; either may be empty (GTK's defaults). Fails with the reason when no
// display can be opened. Does not record the thread.
std::expected<void, std::string> start_gtk(const std::string& program_name,
                                           const std::string& window_class);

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
