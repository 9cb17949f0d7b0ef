#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vexil {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view level_name(Level level);  // "ERROR", "WARN", ...

struct LogRecord {
    Level level = Level::Info;
    std::string target;
    std::string message;
    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

// The process-wide log sink, owned by the shell. Until the log plug-in installs its sink,
// records go nowhere. Safe to call from any thread.
using LogSink = std::function<void(const LogRecord&)>;
void set_log_sink(LogSink sink);
void log(Level level, std::string_view target, std::string_view message);
inline void log(const LogRecord& r) { log(r.level, r.target, r.message); }

}  // namespace vexil
