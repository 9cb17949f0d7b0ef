/*
 * Builds the two halves of the native-to-page link: a content manager carrying the start-up
 * script, and a queue that turns JSON messages into one call on the client which that script
 * installs.
 */
#include "backend/gtk/page_channel.hpp"

#include <utility>

#include "core/ipc_client.hpp"

namespace vexil::gtk {

GObjectPtr<WebKitUserContentManager> page_content(const std::string& label,
                                                  const std::string& init_script) {
    std::string source =
        ipc::install_client(label, std::string("window.webkit.messageHandlers.") + kMessageHandler);
    source += init_script;
    auto content = adopt(webkit_user_content_manager_new());
    // Injected into the top frame alone, so embedded frames get neither the client nor
    // `init_script`.
    WebKitUserScript* const script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
    return content;
}

void Outbox::add(const Json& message) {
    // JSON text is a JavaScript expression; invalid UTF-8 from native code is replaced rather
    // than failing the delivery.
    if (!batch_.empty()) batch_ += ',';
    batch_ += message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> Outbox::take_script() {
    if (batch_.empty()) return std::nullopt;
    // Queued {"a":1} and {"b":2} become deliverAll([{"a":1},{"b":2}]); the exchange empties the
    // batch in the same step, so no message is handed over twice.
    return "window.vexilIpc.deliverAll([" + std::exchange(batch_, {}) + "])";
}

}  // namespace vexil::gtk
