#include "ipc_message.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

namespace vexil::ipc {
namespace {

// Parsing and freeing a value are iterative, but copying and writing one out recurse once per
// level: a page that nests deep enough would overflow the stack of whichever thread does that.
constexpr std::size_t kMaxDepth = 512;
// How far into an oversized text its call number is looked for; the page client writes it first.
constexpr std::size_t kCallNumberSearchBytes = 4096;
// How much of a dropped text the log shows.
constexpr std::size_t kExcerptBytes = 120;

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

// A number or a string can be sent back in an answer for the caller to match; the page client
// itself only uses integers.
bool answerable(const Json& id) { return id.is_number() || id.is_string(); }

// Reads the top-level "id" and "type" of a text that is not (or may not be) one whole JSON
// object, as far as the text goes, without building its value.
class Scout final : public nlohmann::json_sax<Json> {
  public:
    std::optional<Json> id;
    std::optional<std::string> type;
    std::string error;  // the parser's reason, when it stopped on one

    bool null() override { return scalar(nullptr); }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
    bool string(string_t& value) override { return scalar(value); }
    bool binary(binary_t&) override { return scalar(nullptr); }
    bool start_object(std::size_t) override {
        ++depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1)
            field_ = name == "id" ? Field::Id : name == "type" ? Field::Type : Field::Other;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error = reason_of(ex.what());
        return false;
    }

  private:
    enum class Field { Other, Id, Type };

    bool scalar(Json value) {
        if (depth_ != 1) return true;
        if (field_ == Field::Id && !id && answerable(value)) id = std::move(value);
        if (field_ == Field::Type && !type && value.is_string()) type = value.get<std::string>();
        return true;
    }

    // "[json.exception.parse_error.101] parse error at ...: ...; last read: '...'" without the
    // library's tag and without the text it quotes.
    static std::string reason_of(std::string_view what) {
        if (const auto tag = what.find("] "); tag != std::string_view::npos)
            what.remove_prefix(tag + 2);
        if (const auto quote = what.find("; last read"); quote != std::string_view::npos)
            what = what.substr(0, quote);
        return std::string(what);
    }

    std::size_t depth_ = 0;
    Field field_ = Field::Other;
};

Scout scout(std::string_view text) {
    Scout found;
    Json::sax_parse(text.begin(), text.end(), &found);
    return found;
}

std::string excerpt(std::string_view text) {
    if (text.size() <= kExcerptBytes) {
        return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    std::size_t cut = kExcerptBytes;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return Json(std::string(text.substr(0, cut)))
               .dump(-1, ' ', false, Json::error_handler_t::replace) +
           "…";
}

// Answered with `reason` when the call number was read; otherwise described for the log.
std::expected<InvokeMessage, std::string> refuse(std::string_view text,
                                                 const std::optional<Json>& id,
                                                 const std::optional<std::string>& type,
                                                 std::string reason) {
    if (id && answerable(*id)) return InvokeMessage{*id, {}, Json::object(), std::move(reason)};
    const std::string kind =
        type ? fmt::format(" of type {}",
                           Json(*type).dump(-1, ' ', false, Json::error_handler_t::replace))
             : "";
    return std::unexpected(
        fmt::format("{}; dropped {} bytes{}: {}", reason, text.size(), kind, excerpt(text)));
}

}  // namespace

std::expected<InvokeMessage, std::string> parse_invoke(std::string_view text) {
    if (text.size() > kMaxMessageBytes) {
        const auto found = scout(text.substr(0, kCallNumberSearchBytes));
        return refuse(text, found.id, found.type,
                      fmt::format("the message is larger than {} MiB", kMaxMessageBytes >> 20));
    }
    Json msg = Json::parse(text, nullptr, false);
    if (msg.is_discarded()) {
        // An escaped lone surrogate, for one, makes the whole text unreadable to the parser; the
        // call number before it can still be read.
        const auto found = scout(text);
        return refuse(text, found.id, found.type, "the message is not valid JSON: " + found.error);
    }
    if (!msg.is_object()) return refuse(text, std::nullopt, std::nullopt, "not a JSON object");

    std::optional<Json> id;
    if (const auto it = msg.find("id"); it != msg.end()) id = *it;
    std::optional<std::string> type;
    if (const auto it = msg.find("type"); it != msg.end() && it->is_string())
        type = it->get<std::string>();
    if (type != "invoke") return refuse(text, id, type, "not an invoke message");
    if (!id || !answerable(*id)) return refuse(text, std::nullopt, type, "invoke without an id");
    if (!id->is_number_integer()) {
        return refuse(text, id, type,
                      fmt::format("the call number {} is not an integer",
                                  id->dump(-1, ' ', false, Json::error_handler_t::replace)));
    }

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

}  // namespace vexil::ipc
