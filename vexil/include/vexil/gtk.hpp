#pragma once
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "vexil/backend.hpp"
#include "vexil/dialogs.hpp"

namespace vexil::gtk {

struct Options {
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
