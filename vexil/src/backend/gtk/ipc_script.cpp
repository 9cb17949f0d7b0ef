#include "backend/gtk/ipc_script.hpp"

#include "core/ipc_client.hpp"

namespace vexil::gtk {

std::string ipc_script(const std::string& label, const std::string& init_script) {
    std::string script =
        ipc::install_client(label, std::string("window.webkit.messageHandlers.") + kMessageHandler);
    script += init_script;
    return script;
}

void add_to_batch(std::string& batch, const Json& message) {
    // JSON text is a JavaScript expression; invalid UTF-8 from native code is replaced rather
    // than failing the delivery.
    if (!batch.empty()) batch += ',';
    batch += message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string deliver_script(const std::string& batch) {
    return "window.vexilIpc.deliverAll([" + batch + "])";
}

}  // namespace vexil::gtk
