#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace vexil::updater {

struct HttpGet {
    std::string url;
    std::string accept;
    std::string user_agent;
    std::string ca_file;  // extra authorities besides the system's store; empty for none
    std::uint64_t max_bytes = 0;
    std::chrono::milliseconds connect_timeout{0};
    std::chrono::milliseconds total_timeout{0};
    // Fails a transfer that moves no byte for this long; zero for no such check.
    std::chrono::milliseconds stall_timeout{0};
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

// One HTTPS GET: certificates always verified, HTTPS alone (redirects too), the proxy
// variables of the environment honoured, time-outs and the size limit enforced.
std::expected<HttpAnswer, HttpFailure> http_get(const HttpGet& request, const BodySink& sink,
                                                std::stop_token stop);

}  // namespace vexil::updater
