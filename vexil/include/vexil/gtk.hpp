#pragma once
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "vexil/backend.hpp"
#include "vexil/dialogs.hpp"

namespace vexil::gtk {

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
};

// Initialises GTK on the calling thread, which becomes the event-loop thread.
std::expected<std::unique_ptr<Backend>, std::string> make_backend(Options options);

// Message dialogs as GTK message dialogs, plain text, each open beside the event loop. Its
// show() runs on the GTK thread (the message-dialog plug-in posts it there).
std::shared_ptr<DialogService> make_dialog_service();

}  // namespace vexil::gtk
