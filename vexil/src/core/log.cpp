#include "vexil/log.hpp"

#include <memory>
#include <mutex>

namespace vexil {
namespace {
// The one sink of the process; swapped as a whole so a record never sees half a sink.
std::mutex sink_mutex;
std::shared_ptr<const LogSink> current_sink;
}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error:
            return "ERROR";
        case Level::Warn:
            return "WARN";
        case Level::Info:
            return "INFO";
        case Level::Debug:
            return "DEBUG";
        case Level::Trace:
            return "TRACE";
    }
    return "INFO";
}

void set_log_sink(LogSink sink) {
    auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    const std::lock_guard lock(sink_mutex);
    current_sink = std::move(next);
}

void log(Level level, std::string_view target, std::string_view message) {
    std::shared_ptr<const LogSink> sink;
    {
        const std::lock_guard lock(sink_mutex);
        sink = current_sink;
    }
    if (sink) (*sink)(LogRecord{level, std::string(target), std::string(message)});
}

}  // namespace vexil
