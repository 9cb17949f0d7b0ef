/*
 * Finds per-user data directories from the environment and keeps a name for each thread.
 */
#include "vexil/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vexil {
namespace {
thread_local std::string current_thread_name = "<unnamed>";

std::filesystem::path home_dir() {
    // An empty HOME counts as unset; the user database is asked next, and "/" is the last resort.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}
}  // namespace

std::filesystem::path local_data_dir() {
    // Relative values are invalid by the XDG rules and are ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    return home_dir() / ".local" / "share";
}

std::filesystem::path app_data_dir(std::string_view identifier) {
    return local_data_dir() / std::filesystem::path(std::string(identifier));
}

bool automation_requested() {
    const char* value = std::getenv("VEXIL_AUTOMATION");
    return value && std::string_view(value) == "1";
}

void set_thread_name(std::string name) { current_thread_name = std::move(name); }
// The reference is to the calling thread's own name, so it changes with set_thread_name and ends
// with the thread.
const std::string& thread_name() { return current_thread_name; }

}  // namespace vexil
