#pragma once
#include <string>

#include "vexil/json.hpp"

namespace vexil::gtk {

// The name of the script message handler that window.vexilIpc.post talks to.
inline constexpr const char* kMessageHandler = "vexil";

// The script run at document start in every page of the window `label`: the page's IPC client
// (window.vexilIpc, which the page cannot replace), then `init_script`.
std::string ipc_script(const std::string& label, const std::string& init_script);

// Adds `message` to `batch`, the messages waiting for one page.
void add_to_batch(std::string& batch, const Json& message);

// The script that hands the messages of `batch` to the page's IPC client, in order.
std::string deliver_script(const std::string& batch);

}  // namespace vexil::gtk
