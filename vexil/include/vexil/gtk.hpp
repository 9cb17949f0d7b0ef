#pragma once
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "vexil/backend.hpp"
#include "vexil/dialogs.hpp"
#include "vexil/failure.hpp"

namespace vexil::gtk {

// When the web process that serves the pages ends unexpectedly, every page is loaded again;
// when it has ended this many times within this long, the program ends instead.
struct CrashLimit {
    std::size_t crashes = 3;
    std::chrono::steady_clock::duration within = std::chrono::minutes(1);
};

// The exit code of a program ended by a web process that keeps ending; the reason goes to
// standard error and to the failure reporter, if one is installed.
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

struct FailureDialogOptions {
    // The dialog's title: the program's name as its user knows it.
    std::string title;
    // As in Options; used when the failure comes before GTK has started.
    std::string program_name;
    std::string window_class;
};

// A failure reporter that shows the message in a modal GTK message dialog (error icon, one
// button, plain text, kept above other windows) and returns once it has been closed; a request
// to stop (SIGTERM, SIGINT) closes it too. It shows one only on the thread GTK runs on or, before
// GTK has started, on the process's first thread, which then starts GTK; it shows nothing, and
// returns at once, elsewhere or when no display can be opened.
FailureReporter failure_reporter(FailureDialogOptions options);

}  // namespace vexil::gtk
