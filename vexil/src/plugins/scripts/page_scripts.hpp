#pragma once
#include <string>
#include <string_view>

// The scripts the plug-ins run at document start in every page. Their text lives in the .js
// files beside this header and is embedded when the shell is built, so the page tests load the
// very same text.
namespace vexil::page_scripts {

std::string_view shell_invoke();
std::string_view link_opener();
std::string_view dialog_replacements();

// A plug-in's init script: the shared helper (which sets itself up only once per page) and then
// the plug-in's own script.
std::string with_shell_invoke(std::string_view script);

}  // namespace vexil::page_scripts
