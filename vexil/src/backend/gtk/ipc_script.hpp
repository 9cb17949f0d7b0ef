#pragma once
#include <string>

namespace vexil::gtk {

// The name of the script message handler that window.vexilIpc.post talks to.
inline constexpr const char* kMessageHandler = "vexil";

// The script run at document start in every page of the window `label`: it defines
// window.vexilIpc (label and post, neither replaceable by the page) and then runs `init_script`.
std::string ipc_script(const std::string& label, const std::string& init_script);

}  // namespace vexil::gtk
