#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vexil {

// The current user's local application data: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path local_data_dir();

// The application's own folder inside it, named by its identifier.
std::filesystem::path app_data_dir(std::string_view identifier);

// True only when VEXIL_AUTOMATION=1: the web views may then be driven by WebDriver.
bool automation_requested();

// The name this thread goes by in failure reports ("main" for the program's main thread).
void set_thread_name(std::string name);
const std::string& thread_name();

}  // namespace vexil
