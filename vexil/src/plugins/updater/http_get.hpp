#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace vexil::updater {

// Followed by the setting's name and the HTTP client's reason.
inline constexpr std::string_view kHttpClientSetting =
    "The HTTP client refused a setting that the update requests depend on";

struct HttpGet {
    std::string url;
    std::string accept;
    std::string user_agent;
    std::string ca_file;  // extra authorities besides the system's store; empty for none
    std::uint64_t max_bytes = 0;
    std::chrono::milliseconds connect_timeout{0};
    std::chrono::milliseconds total_timeout{0};
    // Fails a transfer that moves fewer than `low_speed_bytes` a second for `low_speed_window`
    // (whole seconds, rounded up); a zero window for no such check.
    std::uint64_t low_speed_bytes = 0;
    std::chrono::milliseconds low_speed_window{0};
};

struct HttpFailure {
    enum class Kind {
        Transport,  // `text` is the HTTP client's
        Status,     // the answer's status was not 2xx
        TooLarge,   // the body is, or announces to be, over `max_bytes`
        Refused,    // the body sink refused a chunk; `text` is its reason
        Cancelled,
    };
    Kind kind = Kind::Transport;
    long status = 0;
    std::string text;
};

struct HttpAnswer {
    long status = 0;
    std::optional<std::uint64_t> content_length;
};

// Receives the body of a successful (2xx) answer chunk by chunk, as it arrives; the answer's
// head comes with each chunk. An error stops the transfer.
using BodySink = std::function<std::expected<void, std::string>(std::span<const char> chunk,
                                                                const HttpAnswer& head)>;

// One HTTPS GET: certificates always verified, HTTPS alone (redirects too), TLS 1.2 or later,
// the body as the server sent it (never decompressed), the proxy variables of the environment
// honoured, time-outs, the low-speed limit and the size limit enforced. An HTTP client that
// refuses any of these settings (an older libcurl lacks some) fails the request before it is
// sent, with kHttpClientSetting's text.
std::expected<HttpAnswer, HttpFailure> http_get(const HttpGet& request, const BodySink& sink,
                                                std::stop_token stop);

}  // namespace vexil::updater
