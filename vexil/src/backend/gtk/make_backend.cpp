#include <gtk/gtk.h>

#include <cstdlib>

#include "backend/gtk/gtk_backend.hpp"
#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/tuning.hpp"
#include "backend/gtk/web_context.hpp"
#include "vexil/gtk.hpp"

namespace vexil::gtk {

std::expected<std::unique_ptr<Backend>, std::string> make_backend(Options options) {
    // Before GTK starts any thread of its own and before WebKit starts its processes; a value
    // the user has set is kept.
    const bool jit_set_here = g_getenv(kJitVariable) == nullptr;
    if (jit_set_here) g_setenv(kJitVariable, kJitValue, TRUE);
    // Windows must be placed and kept above others, which only X11 allows (XWayland on Wayland).
    gdk_set_allowed_backends("x11");
    // WM_CLASS (name, class), by which desktops match the windows to the desktop entry's
    // StartupWMClass. The name is the program name, set before GTK reads it.
    g_set_prgname("kestrelpad");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* const display = std::getenv("DISPLAY");
        return std::unexpected(std::string("cannot start GTK: no X11 display could be opened") +
                               (display != nullptr && *display != '\0'
                                    ? std::string(" (DISPLAY=") + display + ")"
                                    : std::string(" (DISPLAY is not set)")));
    }
    // GTK's start-up replaces the class with the capitalised program name; set after it and
    // before any window exists.
    gdk_set_program_class("kestrelpad");
    record_gtk_thread();
    auto context = make_web_context(options.data_dir, options.automation);
    if (!context) return std::unexpected(std::move(context.error()));
    return std::make_unique<GtkBackend>(std::move(*context), options.automation, jit_set_here,
                                        options.crash_limit);
}

}  // namespace vexil::gtk
