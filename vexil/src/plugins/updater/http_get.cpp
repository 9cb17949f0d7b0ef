/*
 * Runs one blocking HTTPS GET through libcurl and streams the body to the caller's sink. http_get
 * builds a Transfer, configure registers it as the user pointer of both callbacks, and
 * curl_easy_perform calls them until the transfer ends. on_body checks status and size before it
 * passes a chunk on, and on_progress watches for a stop request. A callback can tell libcurl just
 * to abort, so on_body leaves its reason in the Transfer, where http_get looks before it
 * interprets libcurl's own code.
 */
#include "plugins/updater/http_get.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace vexil::updater {
namespace {

struct CurlEasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// State of one request, shared by http_get and the callbacks. The pointers are borrowed and must
// stay valid until curl_easy_perform returns.
struct Transfer {
    CURL* curl = nullptr;
    const HttpGet* request = nullptr;
    const BodySink* sink = nullptr;
    std::stop_token stop;
    // Stays at or below the request's `max_bytes`, because on_body adds a chunk after checking
    // that it fits.
    std::uint64_t received = 0;
    std::optional<HttpFailure> failure;
};

HttpAnswer head_of(CURL* curl) {
    HttpAnswer head;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
    // libcurl reports -1 when the server gave no length; `content_length` then stays empty, which
    // differs from an announced length of 0.
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
        head.content_length = static_cast<std::uint64_t>(length);
    }
    return head;
}

bool successful(long status) { return status >= 200 && status < 300; }

// libcurl's write callback. Returning the full length continues the transfer; CURL_WRITEFUNC_ERROR
// ends it, after `failure` has been set to say why.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const auto head = head_of(t.curl);
    if (!successful(head.status)) {
        // An error page is never read, however large.
        t.failure = HttpFailure{HttpFailure::Kind::Status, head.status, {}};
        return CURL_WRITEFUNC_ERROR;
    }
    // Covers a body whose length was not announced. Subtracting cannot wrap, since `received`
    // never exceeds the limit: with a limit of 1000 and 900 received, a chunk of 150 is more than
    // the 100 left and is refused whole.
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

// libcurl calls this regularly, also while no data moves, so a stalled transfer can be cancelled
// too. A non-zero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

// The library's global state, set up once; its result is every request's.
CURLcode global_init() {
    // A function-local static is initialised once even when several threads arrive together.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    return code;
}

// Status 0, since these failures come before a request is sent.
HttpFailure setup_failure(std::string_view what, CURLcode code) {
    return HttpFailure{
        HttpFailure::Kind::Transport, 0,
        fmt::format("{} ({}): {}", kHttpClientSetting, what, curl_easy_strerror(code))};
}

// Sets options one by one and keeps the first refusal: a request goes out with every setting it
// was given, or not at all.
class Options {
  public:
    explicit Options(CURL* curl) : curl_(curl) {}

    // curl_easy_setopt is variadic and converts nothing, so T must be exactly the type libcurl
    // reads for the option: long for numbers and switches (hence 1L and the casts), curl_off_t for
    // the options ending in _LARGE.
    template <class T>
    Options& set(CURLoption option, std::string_view name, T value) {
        if (failure_) return *this;
        if (const CURLcode code = curl_easy_setopt(curl_, option, value); code != CURLE_OK) {
            failure_ = setup_failure(name, code);
        }
        return *this;
    }

    // Callable on an rvalue alone, because it moves the result out and ends the use of the object.
    std::optional<HttpFailure> failure() && { return std::move(failure_); }

  private:
    CURL* curl_;
    std::optional<HttpFailure> failure_;
};

// Whole seconds, rounded up, at least one.
long whole_seconds(std::chrono::milliseconds span) {
    // 1500 ms gives 2499 / 1000 = 2 seconds, and 1000 ms gives 1999 / 1000 = 1.
    return static_cast<long>(std::max<long long>(1, (span.count() + 999) / 1000));
}

// Returns nothing when libcurl took all settings. libcurl copies the strings but keeps the
// pointers to `headers`, `t` and `error`, so these must outlive the transfer.
std::optional<HttpFailure> configure(CURL* c, const HttpGet& request, curl_slist* headers,
                                     Transfer& t, char* error) {
    Options o(c);
    o.set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", error)
        .set(CURLOPT_URL, "CURLOPT_URL", request.url.c_str())
        .set(CURLOPT_HTTPGET, "CURLOPT_HTTPGET", 1L)
        .set(CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", headers)
        .set(CURLOPT_USERAGENT, "CURLOPT_USERAGENT", request.user_agent.c_str())
        // HTTPS alone, the first request and every redirect.
        .set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "https")
        .set(CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR", "https")
        .set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 1L)
        .set(CURLOPT_MAXREDIRS, "CURLOPT_MAXREDIRS", 10L)
        // The server's certificate and name, and an HTTPS proxy's, always checked.
        .set(CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L)
        .set(CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L)
        .set(CURLOPT_PROXY_SSL_VERIFYPEER, "CURLOPT_PROXY_SSL_VERIFYPEER", 1L)
        .set(CURLOPT_PROXY_SSL_VERIFYHOST, "CURLOPT_PROXY_SSL_VERIFYHOST", 2L)
        .set(CURLOPT_SSLVERSION, "CURLOPT_SSLVERSION", static_cast<long>(CURL_SSLVERSION_TLSv1_2))
        // The bytes counted against the limit, and verified, are the bytes sent: no
        // compression is asked for and none is undone.
        .set(CURLOPT_ACCEPT_ENCODING, "CURLOPT_ACCEPT_ENCODING", static_cast<const char*>(nullptr))
        .set(CURLOPT_HTTP_CONTENT_DECODING, "CURLOPT_HTTP_CONTENT_DECODING", 0L)
        .set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L)
        .set(CURLOPT_CONNECTTIMEOUT_MS, "CURLOPT_CONNECTTIMEOUT_MS",
             static_cast<long>(request.connect_timeout.count()))
        .set(CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS",
             static_cast<long>(request.total_timeout.count()))
        // A body announced over the limit is refused before any of it is read.
        .set(CURLOPT_MAXFILESIZE_LARGE, "CURLOPT_MAXFILESIZE_LARGE",
             static_cast<curl_off_t>(request.max_bytes))
        .set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", on_body)
        .set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", static_cast<void*>(&t))
        .set(CURLOPT_XFERINFOFUNCTION, "CURLOPT_XFERINFOFUNCTION", on_progress)
        .set(CURLOPT_XFERINFODATA, "CURLOPT_XFERINFODATA", static_cast<void*>(&t))
        .set(CURLOPT_NOPROGRESS, "CURLOPT_NOPROGRESS", 0L);
    if (!request.ca_file.empty()) o.set(CURLOPT_CAINFO, "CURLOPT_CAINFO", request.ca_file.c_str());
    // The two options work as a pair: the speed limit has no effect without a time, so a zero
    // window leaves both unset.
    if (request.low_speed_window.count() > 0) {
        o.set(CURLOPT_LOW_SPEED_LIMIT, "CURLOPT_LOW_SPEED_LIMIT",
              static_cast<long>(request.low_speed_bytes))
            .set(CURLOPT_LOW_SPEED_TIME, "CURLOPT_LOW_SPEED_TIME",
                 whole_seconds(request.low_speed_window));
    }
    return std::move(o).failure();
}

}  // namespace

std::expected<HttpAnswer, HttpFailure> http_get(const HttpGet& request, const BodySink& sink,
                                                std::stop_token stop) {
    if (const CURLcode code = global_init(); code != CURLE_OK) {
        return std::unexpected(setup_failure("curl_global_init", code));
    }
    std::unique_ptr<CURL, CurlEasyFree> curl(curl_easy_init());
    const std::string accept = "Accept: " + request.accept;
    std::unique_ptr<curl_slist, CurlListFree> headers(curl_slist_append(nullptr, accept.c_str()));
    if (!curl || !headers)
        return std::unexpected(setup_failure("curl_easy_init", CURLE_OUT_OF_MEMORY));
    Transfer t{curl.get(), &request, &sink, std::move(stop), 0, std::nullopt};
    // Starts empty, so that a first character other than zero shows that libcurl wrote a message.
    char error[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    if (auto refused = configure(c, request, headers.get(), t, error)) {
        return std::unexpected(std::move(*refused));
    }

    const CURLcode code = curl_easy_perform(c);
    // Comes before the look at `code`: an abort from on_body appears there as a mere write error,
    // which would hide the status, the size limit or the sink's reason.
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
    // on_body does not run for an answer without a body, so an empty 404 ends with CURLE_OK and is
    // caught here.
    if (!successful(head.status)) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::Status, head.status, {}});
    }
    return head;
}

}  // namespace vexil::updater
