// Preloaded into the real program by the IPC benchmark (LD_PRELOAD), never linked into it. It
// timestamps, inside the shell's own process, each invoke text the shell reads from a page and
// each script the shell hands to WebKit for a page (answers and events), so that single calls
// are timed on the native side at the steady clock's resolution; pages only get a 1 ms clock.
//
// Active only when VEXIL_IPC_TRACE names the output file, and never in WebKit's own processes,
// which inherit the preload. Lines: "<ns> I <invoke text>" and "<ns> O <script>", both cut at
// 200 bytes. A writer thread writes them out every 50 ms, so no file write lands on the thread
// being timed.
#include <dlfcn.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kKept = 200;

class Trace {
  public:
    Trace() {
        const char* const path = std::getenv("VEXIL_IPC_TRACE");
        if (path == nullptr ||
            std::string_view(program_invocation_short_name).starts_with("WebKit"))
            return;
        file_ = std::fopen(path, "w");
        if (file_ == nullptr) return;
        writer_ = std::thread([this] { write_out(); });
        writer_.detach();  // the program may end by a signal; lines reach the file every 50 ms
    }

    bool active() const { return file_ != nullptr; }

    void add(std::chrono::steady_clock::time_point at, char kind, std::string_view text) {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
        std::string line = std::to_string(ns);
        line += ' ';
        line += kind;
        line += ' ';
        line += text.substr(0, kKept);
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        line += '\n';
        const std::lock_guard lock(mutex_);
        pending_.push_back(std::move(line));
    }

  private:
    [[noreturn]] void write_out() {
        std::vector<std::string> batch;
        while (true) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            {
                const std::lock_guard lock(mutex_);
                batch.swap(pending_);
            }
            for (const auto& line : batch) std::fwrite(line.data(), 1, line.size(), file_);
            std::fflush(file_);
            batch.clear();
        }
    }

    std::FILE* file_ = nullptr;
    std::thread writer_;
    std::mutex mutex_;
    std::vector<std::string> pending_;
};

Trace& trace() {
    static Trace instance;
    return instance;
}

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// The shell reads every posted page message as a string.
char* jsc_value_to_string(JSCValue* value) {
    static const auto real = next<char* (*)(JSCValue*)>("jsc_value_to_string");
    const auto at = std::chrono::steady_clock::now();
    char* const text = real(value);
    if (text != nullptr && trace().active() && std::strstr(text, "\"invoke\"") != nullptr)
        trace().add(at, 'I', text);
    return text;
}

void webkit_web_view_evaluate_javascript(WebKitWebView* view, const char* script, gssize length,
                                         const char* world, const char* source_uri,
                                         GCancellable* cancellable, GAsyncReadyCallback callback,
                                         gpointer data) {
    static const auto real =
        next<decltype(&webkit_web_view_evaluate_javascript)>("webkit_web_view_evaluate_javascript");
    if (trace().active() && script != nullptr) {
        trace().add(std::chrono::steady_clock::now(), 'O',
                    length < 0 ? std::string_view(script)
                               : std::string_view(script, static_cast<std::size_t>(length)));
    }
    real(view, script, length, world, source_uri, cancellable, callback, data);
}

// The other way a shell can hand a page a message: a function body with arguments.
void webkit_web_view_call_async_javascript_function(WebKitWebView* view, const char* body,
                                                    gssize length, GVariant* arguments,
                                                    const char* world, const char* source_uri,
                                                    GCancellable* cancellable,
                                                    GAsyncReadyCallback callback, gpointer data) {
    static const auto real = next<decltype(&webkit_web_view_call_async_javascript_function)>(
        "webkit_web_view_call_async_javascript_function");
    if (trace().active() && body != nullptr) {
        trace().add(std::chrono::steady_clock::now(), 'O',
                    length < 0 ? std::string_view(body)
                               : std::string_view(body, static_cast<std::size_t>(length)));
    }
    real(view, body, length, arguments, world, source_uri, cancellable, callback, data);
}
}
