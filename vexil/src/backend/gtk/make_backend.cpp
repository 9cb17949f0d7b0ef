#include <gtk/gtk.h>

#include <cstdlib>

#include "backend/gtk/gtk_backend.hpp"
#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/process_environment.hpp"
#include "backend/gtk/web_context.hpp"
#include "vexil/gtk.hpp"

namespace vexil::gtk {

std::expected<std::unique_ptr<Backend>, std::string> make_backend(Options options) {
    // Before GTK starts any thread of its own and before WebKit starts its processes; a value
    // the user has set is kept.
    const ProcessEnvironment environment;
    environment.put();
    // Windows must be placed and kept above others, which only X11 allows (XWayland on Wayland).
    gdk_set_allowed_backends("x11");
    // WM_CLASS (name, class). The name is the program name, set before GTK reads it; without
    // one GTK keeps its own defaults.
    if (!options.program_name.empty()) g_set_prgname(options.program_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* const display = std::getenv("DISPLAY");
        return std::unexpected(std::string("cannot start GTK: no X11 display could be opened") +
                               (display != nullptr && *display != '\0'
                                    ? std::string(" (DISPLAY=") + display + ")"
                                    : std::string(" (DISPLAY is not set)")));
    }
    // GTK's start-up replaces the class with the capitalised program name; set after it and
    // before any window exists.
    if (!options.window_class.empty()) gdk_set_program_class(options.window_class.c_str());
    record_gtk_thread();
    auto context = make_web_context(options.data_dir, options.automation);
    if (!context) return std::unexpected(std::move(context.error()));
    return std::make_unique<GtkBackend>(std::move(*context), options.automation,
                                        std::move(environment), options.crash_limit);
}

}  // namespace vexil::gtk
