#pragma once
#include <string>
#include <string_view>

namespace vexil::ipc {

// The page's IPC client (ipc_client.js beside this header, embedded when the shell is built):
// the declaration of installVexilIpc(label, handler).
std::string_view client_script();

// A script that installs the client in a page of the window `label`. `handler` is a JavaScript
// expression for the object whose postMessage(text) carries one text to native code.
std::string install_client(std::string_view label, std::string_view handler);

}  // namespace vexil::ipc
