#include "backend/gtk/ipc_script.hpp"

#include "core/ipc_client.hpp"

namespace vexil::gtk {

std::string ipc_script(const std::string& label, const std::string& init_script) {
    std::string script =
        ipc::install_client(label, std::string("window.webkit.messageHandlers.") + kMessageHandler);
    script += init_script;
    return script;
}

std::string deliver_script(const Json& message) {
    // JSON text is a JavaScript expression; invalid UTF-8 from native code is replaced rather
    // than failing the delivery.
    return "window.vexilIpc.deliver(" +
           message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

}  // namespace vexil::gtk
