#include "ipc_message.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

namespace vexil::ipc {
namespace {

// Parsing and freeing a value are iterative, but copying and writing one out recurse once per
// level: a page that nests deep enough would overflow the stack of whichever thread does that.
constexpr std::size_t kMaxDepth = 512;

bool nested_deeper_than(const Json& value, std::size_t limit) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth >= limit) return true;
        for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

}  // namespace

std::expected<InvokeMessage, std::string> parse_invoke(std::string_view text) {
    Json msg = Json::parse(text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) return std::unexpected("not a JSON object");
    const auto type = msg.find("type");
    if (type == msg.end() || *type != "invoke") return std::unexpected("not an invoke message");
    const auto id = msg.find("id");
    if (id == msg.end() || !id->is_number_integer()) return std::unexpected("invoke without an id");
    InvokeMessage out{*id, {}, Json::object(), {}};
    const auto cmd = msg.find("cmd");
    if (cmd != msg.end() && cmd->is_string()) out.cmd = cmd->get<std::string>();
    if (const auto args = msg.find("args"); args != msg.end()) {
        if (nested_deeper_than(*args, kMaxDepth)) {
            out.refusal = fmt::format("the arguments of {} are nested deeper than {} levels",
                                      out.cmd, kMaxDepth);
        } else {
            out.args = std::move(*args);
        }
    }
    return out;
}

Json answer(const Json& id, bool ok, Json value) {
    Json msg = {{"type", "answer"}, {"id", id}, {"ok", ok}};
    msg[ok ? "value" : "error"] = std::move(value);
    return msg;
}

Json event(std::uint64_t listener, std::string_view name, const Json& payload) {
    return {{"type", "event"}, {"listener", listener}, {"event", name}, {"payload", payload}};
}

Json channel(std::uint64_t channel, const Json& message) {
    return {{"type", "channel"}, {"channel", channel}, {"message", message}};
}

std::string deliver_script(const Json& message) {
    // JSON text is a JavaScript expression; invalid UTF-8 from native code is replaced rather
    // than failing the delivery.
    return "window.vexilIpc.deliver(" +
           message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

}  // namespace vexil::ipc
