/*
 * Repeats `update-task` for a timer window on a schedule. The public functions only pick the
 * target, payload and log text and return at once; a detached coroutine on the app's executor then
 * waits, emits and prints. Senders share no state with each other, as each keeps its timer,
 * payload and handle in its own coroutine frame. A wait that ends in an error ends the whole
 * sender, and its remaining attempts are not sent.
 */
#include "commands/delayed_senders.hpp"

#include <fmt/format.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <vexil/console.hpp>

#include "commands/timer_events.hpp"
#include "config/windows.hpp"

namespace kestrel {
namespace {

using std::chrono::milliseconds;
constexpr int kAttempts = 5;

// Waits `delay` on `timer`; false when the wait was cut short (the runtime is shutting down).
asio::awaitable<bool> wait(asio::steady_timer& timer, milliseconds delay) {
    timer.expires_after(delay);
    std::error_code error;
    // The redirect stores a cancelled wait in `error`; with plain use_awaitable it would be thrown
    // out of the coroutine instead.
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
    co_return !error;
}

// What one label sender looks up, sends and prints; `line` has one placeholder, the attempt.
struct LabelSender {
    // The views are copied but not their text, so both must point to storage that outlives the
    // detached sender, as string literals do.
    std::string_view label;
    std::string_view line;
};

// Parameters are taken by value because the coroutine outlives the function that starts it; a
// reference to that function's locals would dangle.
asio::awaitable<void> run_label_sender(vexil::AppHandle app, LabelSender sender,
                                       vexil::Json payload, bool window_existed) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // For a window that existed the waits are 300, 500, 700, 900 and 1100 ms, so the last attempt
    // comes about 3.5 s after the start; otherwise they grow from 1000 to 1800 ms and end at about
    // 7 s.
    const milliseconds base(window_existed ? 300 : 1000);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Each wait starts when the previous attempt has finished.
        if (!co_await wait(timer, base + milliseconds(200 * attempt))) co_return;
        // A window closed in the meantime skips this attempt; later ones look again.
        if (auto window = app.find_window(sender.label)) {
            window->broadcast(events::kUpdateTask, payload);
            // Printed numbers run from 1 to 5, and a skipped attempt leaves a gap in them.
            vexil::print_line(fmt::format(fmt::runtime(sender.line), attempt + 1));
        }
    }
}

asio::awaitable<void> run_draggable_sender(vexil::WindowHandle window, std::string task_name,
                                           std::uint32_t time_left, bool is_running) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    if (!co_await wait(timer, milliseconds(1000))) co_return;
    // Built once, so the copies sent at about 1.2, 1.4, 1.6, 1.8 and 2.0 s all carry the same
    // `time_left`: 1500 is still 1500 in the fifth.
    const auto payload = events::floating_clock_state(task_name, time_left, is_running);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (!co_await wait(timer, milliseconds(200))) co_return;
        // No new lookup: the burst goes out even when the clock was hidden or closed meanwhile.
        window.broadcast(events::kUpdateTask, payload);
        vexil::print_line(fmt::format(
            "Sent update-task event to draggable pomodoro window attempt {} with task_name: {}, "
            "time_left: {}, is_running: {}",
            attempt, task_name, time_left, is_running));
    }
}

void start_label_sender(vexil::AppHandle app, LabelSender sender, vexil::Json payload,
                        bool window_existed) {
    // Taken before `app` is moved, because the order in which co_spawn's arguments are evaluated
    // is unspecified.
    const auto executor = app.executor();
    asio::co_spawn(executor,
                   run_label_sender(std::move(app), sender, std::move(payload), window_existed),
                   asio::detached);
}

}  // namespace

void send_update_task_to_auto_timer(vexil::AppHandle app, bool window_existed) {
    start_label_sender(
        std::move(app),
        {config::kAutoTimerWindow, "Sent update-task event to auto timer window attempt {}"},
        events::bare_start(), window_existed);
}

void send_update_task_to_simple_timer(vexil::AppHandle app, bool window_existed) {
    start_label_sender(
        std::move(app),
        {config::kSimpleTimerWindow, "Sent update-task event to simple timer window attempt {}"},
        events::bare_start(), window_existed);
}

void send_update_task_to_pure_countdown(vexil::AppHandle app, bool window_existed) {
    start_label_sender(std::move(app),
                       {config::kPureCountdownWindow,
                        "Sent update-task event to pure countdown window attempt {}"},
                       events::bare_start(), window_existed);
}

// The name goes into the payload here, so the coroutine carries only the finished JSON.
void send_update_task_to_pomodoro_window(vexil::AppHandle app, std::string task_name,
                                         bool window_existed) {
    start_label_sender(
        std::move(app),
        {config::kPomodoroWindow, "Sent update-task event attempt {} with autoStart=true"},
        events::named_start(task_name), window_existed);
}

void send_update_task_to_draggable_pomodoro(vexil::WindowHandle window, std::string task_name,
                                            std::uint32_t time_left, bool is_running) {
    const auto executor = window.app().executor();
    asio::co_spawn(
        executor,
        run_draggable_sender(std::move(window), std::move(task_name), time_left, is_running),
        asio::detached);
}

}  // namespace kestrel
