#include "plugins/updater/http_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vexil::updater {
namespace {

struct CurlEasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Transfer {
    CURL* curl = nullptr;
    const HttpGet* request = nullptr;
    const BodySink* sink = nullptr;
    std::stop_token stop;
    std::uint64_t received = 0;
    std::optional<HttpFailure> failure;
};

HttpAnswer head_of(CURL* curl) {
    HttpAnswer head;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
        head.content_length = static_cast<std::uint64_t>(length);
    }
    return head;
}

bool successful(long status) { return status >= 200 && status < 300; }

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const auto head = head_of(t.curl);
    if (!successful(head.status)) {
        // An error page is never read, however large.
        t.failure = HttpFailure{HttpFailure::Kind::Status, head.status, {}};
        return CURL_WRITEFUNC_ERROR;
    }
    if (length > t.request->max_bytes - t.received) {
        t.failure = HttpFailure{HttpFailure::Kind::TooLarge, head.status, {}};
        return CURL_WRITEFUNC_ERROR;
    }
    t.received += length;
    if (auto ok = (*t.sink)({data, length}, head); !ok) {
        t.failure = HttpFailure{HttpFailure::Kind::Refused, head.status, ok.error()};
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::expected<HttpAnswer, HttpFailure> http_get(const HttpGet& request, const BodySink& sink,
                                                std::stop_token stop) {
    global_init();
    std::unique_ptr<CURL, CurlEasyFree> curl(curl_easy_init());
    if (!curl)
        return std::unexpected(HttpFailure{HttpFailure::Kind::Transport, 0, "out of memory"});
    const std::string accept = "Accept: " + request.accept;
    std::unique_ptr<curl_slist, CurlListFree> headers(curl_slist_append(nullptr, accept.c_str()));
    Transfer t{curl.get(), &request, &sink, std::move(stop), 0, std::nullopt};
    char error[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    if (request.stall_timeout.count() > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(
                             std::max<long long>(1, (request.stall_timeout.count() + 999) / 1000)));
    }
    // A body announced over the limit is refused before any of it is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(c);
    if (t.failure) return std::unexpected(std::move(*t.failure));
    const auto head = head_of(c);
    if (code == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::TooLarge, head.status, {}});
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && t.stop.stop_requested()) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::Cancelled, 0, "cancelled"});
    }
    if (code != CURLE_OK) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::Transport, head.status,
                                           error[0] ? error : curl_easy_strerror(code)});
    }
    if (!successful(head.status)) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::Status, head.status, {}});
    }
    return head;
}

}  // namespace vexil::updater
