#pragma once
#include <string_view>

// The scripts the plug-ins run at document start in every page, after the page's IPC client.
// Their text lives in the .js files beside this header and is embedded when the shell is built,
// so the page tests load the very same text.
namespace vexil::page_scripts {

std::string_view link_opener();
std::string_view dialog_replacements();

}  // namespace vexil::page_scripts
