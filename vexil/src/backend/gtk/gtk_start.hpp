#pragma once
#include <expected>
#include <string>

namespace vexil::gtk {

// Starts GTK on the calling thread, on X11, with the program's name and the windows' class set
// where GTK reads them; either may be empty (GTK's defaults). Fails with the reason when no
// display can be opened.
std::expected<void, std::string> start_gtk(const std::string& program_name,
                                           const std::string& window_class);

}  // namespace vexil::gtk
