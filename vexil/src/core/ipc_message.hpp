#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vexil/json.hpp"

namespace vexil::ipc {

// The largest text a page may post; a larger one is refused before it is parsed.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;

struct InvokeMessage {
    Json id;
    std::string cmd;
    Json args;
    // Not empty: the call is answered with this error and carried out by nobody.
    std::string refusal;
};

// Reads one text a page posted. A message that cannot be carried out but whose call number can
// be read comes back with `refusal` set, to be answered with it. One without a readable call
// number cannot be answered at all: the error says why and what was dropped, for the log.
std::expected<InvokeMessage, std::string> parse_invoke(std::string_view text);

Json answer(const Json& id, bool ok, Json value);
Json event(std::uint64_t listener, std::string_view name, const Json& payload);
Json channel(std::uint64_t channel, const Json& message);

}  // namespace vexil::ipc
