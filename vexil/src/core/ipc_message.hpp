#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "vexil/json.hpp"

namespace vexil::ipc {

struct InvokeMessage {
    Json id;
    std::string cmd;
    Json args;
    // Not empty: the call is answered with this error and carried out by nobody.
    std::string refusal;
};

// Reads one text a page posted. An invoke without a usable id cannot be answered and is refused
// here; one with an id but no command name is answered with an error by the caller.
std::expected<InvokeMessage, std::string> parse_invoke(std::string_view text);

Json answer(const Json& id, bool ok, Json value);
Json event(std::uint64_t listener, std::string_view name, const Json& payload);
Json channel(std::uint64_t channel, const Json& message);

// The script that hands `message` to the page's bridge.
std::string deliver_script(const Json& message);

}  // namespace vexil::ipc
