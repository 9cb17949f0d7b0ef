// Measures, on the headless backend, how long a page waits for native commands:
//   floor       an asynchronous command that does nothing: the shell's own round trip
//   round trip  send_time_complete: page -> command on the worker pool -> answer
//   fan-out     send_time_update with five pages listening to update-time: from the invoke
//               until every page has its five copies and the caller its answer
// Prints p50 and p99 of each, and the ratios of the commands' p50 to the floor's.
#include <fmt/format.h>

#include <algorithm>
#include <asio/post.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>
#include <vexil/builder.hpp>
#include <vexil/headless.hpp>

#include "commands/command_table.hpp"
#include "config/assets.hpp"
#include "config/identity.hpp"
#include "config/windows.hpp"
#include "core/app_access.hpp"
#include "core/manager.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vexil::Json;

// The floor: a table whose one command answers null from the worker pool at once.
bool empty_command(vexil::Invoke& call) {
    if (call.cmd != "noop") return false;
    const auto executor = call.app.executor();  // before the call moves away
    asio::post(executor, [call = std::move(call)]() mutable { call.responder.resolve(nullptr); });
    return true;
}

// One application on the headless backend with its loop on a thread of its own. Every page
// counts what reaches it; a call is over when `expected` messages have arrived.
class Bench {
  public:
    explicit Bench(vexil::CommandHandler handler) {
        auto backend = std::make_unique<vexil::HeadlessBackend>();
        backend_ = backend.get();
        vexil::Builder builder;
        builder.invoke_handler(std::move(handler));
        auto context = kestrel::config::build_app_context(kestrel::config::asset_table());
        if (!context) fail(context.error());
        auto app = std::move(builder).build(std::move(*context), std::move(backend));
        if (!app) fail(app.error());
        app_.emplace(std::move(*app));
        std::promise<void> ready;
        backend_->post([&ready] { ready.set_value(); });
        loop_ = std::thread([this] { app_->run(); });
        ready.get_future().wait();
        for (const auto& label : backend_->labels()) {
            backend_->attach_page(label, [this](const Json&) {
                if (remaining_.fetch_sub(1) == 1) done_.release();
            });
        }
    }
    ~Bench() {
        backend_->quit(0);
        loop_.join();
    }

    // The permission set lets only two pages listen; the registry is filled directly so that
    // the fan-out reaches five pages, as it does for every page that listens.
    void listen_from(const std::vector<std::string>& labels, const std::string& event) {
        std::uint64_t handler = 1;
        for (const auto& label : labels)
            vexil::AppAccess::manager(app_->handle())->listeners().add(event, label, handler++);
    }

    // Runs `calls` invokes one after another; the time of each until `expected` messages came.
    std::vector<double> measure(int calls, const std::string& cmd, const Json& args, int expected) {
        std::vector<double> micros;
        micros.reserve(calls);
        for (int i = 0; i < calls; ++i) {
            const Json msg = {{"type", "invoke"}, {"id", i}, {"cmd", cmd}, {"args", args}};
            remaining_ = expected;
            const auto start = Clock::now();
            backend_->page_post("main", msg.dump());
            done_.acquire();
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        return micros;
    }

  private:
    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "ipc_bench: %s\n", why.c_str());
        std::exit(2);
    }

    vexil::HeadlessBackend* backend_ = nullptr;
    std::optional<vexil::App> app_;
    std::thread loop_;
    std::atomic<int> remaining_{0};
    std::binary_semaphore done_{0};
};

struct Figures {
    double p50;
    double p99;
};

Figures percentiles(std::vector<double> micros) {
    std::ranges::sort(micros);
    const auto at = [&](double q) {
        return micros[static_cast<std::size_t>(q * (micros.size() - 1))];
    };
    return {at(0.50), at(0.99)};
}

Figures run(Bench& bench, int calls, const std::string& cmd, const Json& args, int expected) {
    (void)bench.measure(std::max(calls / 10, 50), cmd, args, expected);  // warm-up
    return percentiles(bench.measure(calls, cmd, args, expected));
}

void print(std::string_view name, Figures f, std::optional<Figures> floor) {
    std::string line = fmt::format("{:<11} p50 {:8.1f} us   p99 {:8.1f} us", name, f.p50, f.p99);
    if (floor) line += fmt::format("   p50 ratio to floor {:.2f}", f.p50 / floor->p50);
    std::puts(line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::max(std::atoi(argv[1]), 100) : 3000;
    namespace cfg = kestrel::config;

    Figures floor{};
    {
        Bench bench(empty_command);
        floor = run(bench, calls, "noop", Json::object(), 1);
    }
    Bench bench(kestrel::command_handler);
    const auto round_trip =
        run(bench, calls, "send_time_complete", {{"taskName", "基准"}, {"pomodoroCount", 1}}, 1);

    const std::vector<std::string> pages = {
        std::string(cfg::kPomodoroWindow), std::string(cfg::kPureCountdownWindow),
        std::string(cfg::kSimpleTimerWindow), std::string(cfg::kAutoTimerWindow),
        std::string(cfg::kDraggablePomodoroWindow)};
    bench.listen_from(pages, "update-time");
    // Five copies to each of five pages, and the answer.
    const auto fan_out =
        run(bench, calls, "send_time_update", {{"timeLeft", 1499}, {"isRunning", true}}, 5 * 5 + 1);

    std::puts(fmt::format("ipc: {} calls each, headless backend; fan-out: 5 copies to each of 5 "
                          "listening pages",
                          calls)
                  .c_str());
    print("floor", floor, std::nullopt);
    print("round trip", round_trip, floor);
    print("fan-out", fan_out, floor);
    return 0;
}
