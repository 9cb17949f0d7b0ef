/*
 * Sends log records to standard output and to a size-limited file, and lets pages add records
 * through the `log` command. initialize() opens the file and installs a sink that shares ownership
 * of the Output; if the file cannot be opened, it fails and sets no sink. A page's call is
 * checked, given a target that starts with `webview` and passed to vexil::log.
 */
#include <fmt/format.h>

#include <ctime>
#include <mutex>

#include "plugins/log_file.hpp"
#include "vexil/args.hpp"
#include "vexil/console.hpp"
#include "vexil/environment.hpp"
#include "vexil/log.hpp"
#include "vexil/plugins.hpp"

namespace vexil {
namespace {

// In bytes. SizeLimitedFile cuts a record above a quarter of this, so a formatted line longer than
// 10000 bytes loses its tail.
constexpr std::uint64_t kLogLimit = 40000;

// "[2026-04-14][08:05:09][target][INFO] message\n", time in UTC.
std::string format_line(const LogRecord& record) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0: 126 and 3 print as 2026 and 04.
    return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}\n", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                       record.target, level_name(record.level), record.message);
}

// The pages number levels from the other end: 1 trace ... 5 error.
std::optional<Level> page_level(std::uint32_t n) {
    switch (n) {
        case 1:
            return Level::Trace;
        case 2:
            return Level::Debug;
        case 3:
            return Level::Info;
        case 4:
            return Level::Warn;
        case 5:
            return Level::Error;
        default:
            return std::nullopt;
    }
}

class LogPlugin final : public Plugin {
  public:
    std::string name() const override { return "log"; }

    std::expected<void, std::string> initialize(const AppHandle& app) override {
        const auto& ctx = app.context();
        auto file = SizeLimitedFile::open(
            app_data_dir(ctx.config.identifier) / "logs" / (ctx.package.name + ".log"), kLogLimit);
        if (!file) return std::unexpected(file.error());
        // The mutex makes Output impossible to copy or move, so the sink captures a shared
        // pointer, which also keeps the file open for as long as the sink lives.
        auto shared = std::make_shared<Output>(std::move(*file));
        set_log_sink([shared](const LogRecord& record) { shared->write(record); });
        return {};
    }

    bool handle(Invoke& call) override {
        if (call.cmd != "log") return false;
        const std::string command = "plugin:log|log";
        if (auto written = write_page_record(call); written)
            call.responder.resolve(nullptr);
        else
            call.responder.reject(written.error());
        return true;
    }

  private:
    static std::expected<void, std::string> write_page_record(const Invoke& call) {
        const std::string command = "plugin:log|log";
        auto level = read_arg<std::uint32_t>(call, command, "level");
        if (!level) return std::unexpected(level.error());
        auto message = read_arg<std::string>(call, command, "message");
        if (!message) return std::unexpected(message.error());
        const auto mapped = page_level(*level);
        // 0 and anything above 5 end here, before a record is made.
        if (!mapped) {
            return std::unexpected(fmt::format(
                "invalid args `level` for command `{}`: unknown log level {}", command, *level));
        }
        std::string target = "webview";
        // The location is optional: when it cannot be read, the error is dropped and the target
        // stays `webview`. With `app.js:10` it becomes `webview:app.js:10`.
        if (auto location = read_arg<std::string>(call, command, "location"))
            target += ":" + *location;
        vexil::log(*mapped, target, *message);
        return {};
    }

    // Standard output and the file, one record at a time.
    struct Output {
        explicit Output(SizeLimitedFile f) : file(std::move(f)) {}
        void write(const LogRecord& record) {
            const std::string line = format_line(record);
            const std::lock_guard lock(mutex);
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
            // A failure goes to eprint_line and not to the log, as a new record could come back to
            // this sink while the mutex is held. The substr drops the line end that format_line
            // added.
            if (auto ok = file.write(line); !ok) {
                eprint_line(fmt::format("Error performing logging. record: {} error: {}",
                                        std::string_view(line).substr(0, line.size() - 1),
                                        ok.error()));
            }
        }
        std::mutex mutex;
        SizeLimitedFile file;
    };
};

}  // namespace

std::unique_ptr<Plugin> plugins::log() { return std::make_unique<LogPlugin>(); }

}  // namespace vexil
