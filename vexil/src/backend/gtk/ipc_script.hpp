#pragma once
#include <string>

#include "vexil/json.hpp"

namespace vexil::gtk {

// The name of the script message handler that window.vexilIpc.post talks to.
inline constexpr const char* kMessageHandler = "vexil";

// The script run at document start in every page of the window `label`: the page's IPC client
// (window.vexilIpc, which the page cannot replace), then `init_script`.
std::string ipc_script(const std::string& label, const std::string& init_script);

// The script that hands `message` to the page's IPC client.
std::string deliver_script(const Json& message);

}  // namespace vexil::gtk
