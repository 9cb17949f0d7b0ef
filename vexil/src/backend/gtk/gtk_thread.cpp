#include "backend/gtk/gtk_thread.hpp"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vexil::gtk {
namespace {
std::atomic<std::thread::id> gtk_thread_id{};
}

std::expected<void, std::string> start_gtk(const std::string& program_name,
                                           const std::string& window_class) {
    // Windows must be placed and kept above others, which only X11 allows (XWayland on Wayland).
    gdk_set_allowed_backends("x11");
    // WM_CLASS (name, class). The name is the program name, set before GTK reads it; without
    // one GTK keeps its own defaults.
    if (!program_name.empty()) g_set_prgname(program_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* const display = std::getenv("DISPLAY");
        return std::unexpected(std::string("cannot start GTK: no X11 display could be opened") +
                               (display != nullptr && *display != '\0'
                                    ? std::string(" (DISPLAY=") + display + ")"
                                    : std::string(" (DISPLAY is not set)")));
    }
    // GTK's start-up replaces the class with the capitalised program name; set after it and
    // before any window exists.
    if (!window_class.empty()) gdk_set_program_class(window_class.c_str());
    return {};
}

void record_gtk_thread() { gtk_thread_id.store(std::this_thread::get_id()); }

bool on_gtk_thread() { return gtk_thread_id.load() == std::this_thread::get_id(); }

bool gtk_thread_recorded() { return gtk_thread_id.load() != std::thread::id{}; }

void require_gtk_thread(const char* what) {
    if (on_gtk_thread()) return;
    std::fprintf(stderr, "vexil: %s off GTK's thread; the program stops\n", what);
    std::abort();
}

}  // namespace vexil::gtk
