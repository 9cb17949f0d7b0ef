#pragma once
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "vexil/backend.hpp"
#include "vexil/dialogs.hpp"

namespace vexil::gtk {

// When the web process that serves the pages ends unexpectedly, every page is loaded again;
// when it has ended this many times within this long, the program ends instead.
struct CrashLimit {
    std::size_t crashes = 3;
    std::chrono::steady_clock::duration within = std::chrono::minutes(1);
};

// The exit code of a program ended by a web process that keeps ending.
inline constexpr int kWebProcessFailureCode = 101;

struct Options {
    // The program's name, which the desktop knows it by. The first part of every window's class
    // (WM_CLASS), set before GTK starts.
    std::string program_name;
    // The second part of the windows' class, by which desktops match them to the desktop
    // entry's StartupWMClass.
    std::string window_class;
    // Where the web views keep their data (local storage); created when missing.
    std::filesystem::path data_dir;
    // Allow WebDriver automation (VEXIL_AUTOMATION=1); never on otherwise.
    bool automation = false;
    CrashLimit crash_limit;
};

// Initialises GTK on the calling thread, which becomes the event-loop thread.
std::expected<std::unique_ptr<Backend>, std::string> make_backend(Options options);

// Message dialogs as GTK message dialogs, plain text, each open beside the event loop. Its
// show() runs on the GTK thread (the message-dialog plug-in posts it there).
std::shared_ptr<DialogService> make_dialog_service();

}  // namespace vexil::gtk
