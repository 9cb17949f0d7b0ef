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
// Ends the program with a line naming `what` when called off GTK's thread. Kept in every build
// where it costs nothing beside the work it guards (making a window, the backend's end): GTK
// touched from another thread corrupts memory long before anything shows it.
void require_gtk_thread(const char* what);

}  // namespace vexil::gtk

#ifdef NDEBUG
#define VEXIL_ASSERT_GTK_THREAD() ((void)0)
#else
#include <cassert>
#define VEXIL_ASSERT_GTK_THREAD() assert(::vexil::gtk::on_gtk_thread())
#endif
