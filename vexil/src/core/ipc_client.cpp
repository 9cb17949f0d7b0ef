#include "core/ipc_client.hpp"

#include "vexil/json.hpp"

namespace vexil::ipc {

std::string install_client(std::string_view label, std::string_view handler) {
    // Inside a function of its own, so that installVexilIpc does not become a global name.
    std::string script = "(() => {\n";
    script += client_script();
    script += "\ninstallVexilIpc(";
    script += Json(label).dump(-1, ' ', false, Json::error_handler_t::replace);
    script += ", ";
    script += handler;
    script += ");\n})();\n";
    return script;
}

}  // namespace vexil::ipc
