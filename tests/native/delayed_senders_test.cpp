/*
 * Runs the commands that open the timer windows and checks what follows: the window operations,
 * the printed lines, and the delayed update-task events with their payloads and arrival times. A
 * test first makes the clock window's page listen, then takes a start time, invokes the opener and
 * compares each arrival with a slot counted from that start. The senders run on real time, so the
 * tests sleep past a slot before they claim that nothing came. The remaining tests cover openers
 * whose window is gone or cannot be shown.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "commands/timer_openers.hpp"
#include "config/windows.hpp"
#include "stdout_capture.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::StdoutCapture;
using testing::TestApp;
using vexil::Json;

const std::string kClock(config::kDraggablePomodoroWindow);
// How late an event may arrive after its scheduled time on a busy machine; never early.
constexpr milliseconds kLate(180);

// The cast drops the fraction of a millisecond: an event 1199.9 ms after the start counts as 1199
// and is too early for slot 1200, while one at 1380.9 ms counts as 1380 and is still within kLate.
milliseconds since(steady_clock::time_point start, steady_clock::time_point at) {
    return std::chrono::duration_cast<milliseconds>(at - start);
}

// Every event of `events` arrives no earlier than its slot and at most kLate after it.
void expect_schedule(const std::vector<testing::PageProbe::Event>& events,
                     steady_clock::time_point start, const std::vector<int>& slots_ms) {
    // The sizes must agree before slots_ms is indexed by event. A failed ASSERT leaves only this
    // helper, so the calling test goes on with its other checks. Events and slots are paired by
    // position, so both must be in order of time.
    ASSERT_EQ(events.size(), slots_ms.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto at = since(start, events[i].at);
        EXPECT_GE(at, milliseconds(slots_ms[i])) << "event " << i;
        EXPECT_LE(at, milliseconds(slots_ms[i]) + kLate) << "event " << i;
    }
}

std::vector<std::string> ops_of(TestApp& app, const std::string& label) {
    std::vector<std::string> found;
    for (const auto& op : app.backend().ops()) {
        // The ": " belongs to the prefix, so a longer label that begins with this one does not
        // match. The creation of the window is left out, which leaves only what happened to it
        // afterwards.
        if (op.starts_with(label + ": ") && !op.ends_with(": create")) found.push_back(op);
    }
    return found;
}

TEST(FloatingClockSender, TwoOpeningsHalfASecondApartGiveTwoBurstsWithTheirOwnValues) {
    TestApp app;
    ASSERT_EQ(app.listen(kClock, "update-task")["ok"], true);
    StdoutCapture out;
    // Taken before the invoke, so the sender's delay cannot begin earlier than this point and the
    // lower bound of each slot holds. The time the call itself takes counts against kLate.
    const auto first = steady_clock::now();
    EXPECT_EQ(app.invoke("main", "open_draggable_pomodoro_window",
                         {{"taskName", "写代码"}, {"timeLeft", 1500}, {"isRunning", false}})["ok"],
              true);
    // Half a second makes the bursts overlap: seen from the first opening, the second one sends at
    // 1700, 1900, 2100, 2300 and 2500 ms, while the first is still sending at 1800 and 2000. A
    // sender that shared its values with the other would show up in the payloads.
    std::this_thread::sleep_until(first + milliseconds(500));
    const auto second = steady_clock::now();
    EXPECT_EQ(app.invoke("main", "open_draggable_pomodoro_window",
                         {{"taskName", ""}, {"timeLeft", 61}, {"isRunning", true}})["ok"],
              true);

    const auto events = app.page(kClock).wait_events("update-task", 10);
    // Each line is printed just after its emit; give the last one time to come out.
    std::this_thread::sleep_for(milliseconds(500));
    std::vector<testing::PageProbe::Event> a;
    std::vector<testing::PageProbe::Event> b;
    // The bursts arrive interleaved, so they are told apart by task name. Whatever does not carry
    // the first name lands in b, where a wrong payload then fails the comparison.
    for (const auto& e : events) (e.payload["taskName"] == "写代码" ? a : b).push_back(e);
    // Comparing the whole dump also fails on an extra key, which checking the three fields one by
    // one would let through.
    for (const auto& e : a)
        EXPECT_EQ(e.payload.dump(), R"({"isRunning":false,"taskName":"写代码","timeLeft":1500})");
    for (const auto& e : b)
        EXPECT_EQ(e.payload.dump(), R"({"isRunning":true,"taskName":"","timeLeft":61})");
    expect_schedule(a, first, {1200, 1400, 1600, 1800, 2000});
    expect_schedule(b, second, {1200, 1400, 1600, 1800, 2000});

    EXPECT_EQ(ops_of(app, kClock),
              (std::vector<std::string>{"可拖动番茄钟: show", "可拖动番茄钟: set_focus",
                                        "可拖动番茄钟: show", "可拖动番茄钟: set_focus"}));
    // Two copies of the line, one for each opening.
    std::vector<std::string> expected(2, "Draggable pomodoro window already exists, showing it");
    EXPECT_EQ(out.lines_starting("Draggable"), expected);
    auto sent = out.lines_starting("Sent update-task event to draggable pomodoro window attempt");
    ASSERT_EQ(sent.size(), 10u);
    // The lines of the two bursts are mixed in the output, so one full line from each is counted
    // instead of comparing the whole order.
    EXPECT_EQ(std::ranges::count(sent,
                                 "Sent update-task event to draggable pomodoro window attempt 5 "
                                 "with task_name: 写代码, time_left: 1500, is_running: false"),
              1);
    EXPECT_EQ(std::ranges::count(sent,
                                 "Sent update-task event to draggable pomodoro window attempt 1 "
                                 "with task_name: , time_left: 61, is_running: true"),
              1);
}

TEST(LabelSenders, RunSideBySideOnTheirScheduleWithTheirPayloadsAndLines) {
    TestApp app;
    // None of the four openers below opens the clock's window, yet its page receives the events of
    // them all. One listening page is therefore enough to observe every sender.
    ASSERT_EQ(app.listen(kClock, "update-task")["ok"], true);
    StdoutCapture out;
    // All four schedules are measured from this one point, so the time spent on the earlier
    // invokes comes out of the later senders' kLate.
    const auto start = steady_clock::now();
    EXPECT_EQ(app.invoke("main", "open_pomodoro_window_with_task", {{"taskName", ""}})["ok"], true);
    for (const char* opener :
         {"open_pure_countdown_window", "open_simple_timer_window", "open_auto_timer_window"}) {
        EXPECT_EQ(app.invoke("main", opener, Json::object())["ok"], true) << opener;
    }

    // Four openers with five attempts each give 20 events. The last slot is at 3500 ms, which the
    // six seconds leave room for.
    const auto events = app.page(kClock).wait_events("update-task", 20, std::chrono::seconds(6));
    std::this_thread::sleep_for(milliseconds(100));  // the last line follows its emit
    std::vector<testing::PageProbe::Event> named;
    std::vector<testing::PageProbe::Event> bare;
    // Only the opener that takes a task sends a taskName, here an empty one. The other three send
    // the same bare payload and cannot be told apart by it.
    for (const auto& e : events) (e.payload.contains("taskName") ? named : bare).push_back(e);
    for (const auto& e : named) EXPECT_EQ(e.payload.dump(), R"({"autoStart":true,"taskName":""})");
    for (const auto& e : bare) EXPECT_EQ(e.payload.dump(), R"({"autoStart":true})");
    const std::vector<int> schedule = {300, 800, 1500, 2400, 3500};
    expect_schedule(named, start, schedule);
    std::vector<int> three_each;
    // Three senders share each slot, so the 15 bare events are matched against 300, 300, 300, 800,
    // 800, 800 and so on.
    for (const int slot : schedule) three_each.insert(three_each.end(), 3, slot);
    expect_schedule(bare, start, three_each);

    for (const char* line : {"Sent update-task event attempt {} with autoStart=true",
                             "Sent update-task event to pure countdown window attempt {}",
                             "Sent update-task event to simple timer window attempt {}",
                             "Sent update-task event to auto timer window attempt {}"}) {
        std::vector<std::string> expected;
        // The pattern is a variable, not a constant known to the compiler, so fmt needs runtime()
        // to accept it.
        for (int n = 1; n <= 5; ++n) expected.push_back(fmt::format(fmt::runtime(line), n));
        std::vector<std::string> seen;
        for (const auto& l : out.lines()) {
            // The four senders' lines are mixed in the output. Keeping only this sender's lines,
            // in the order they came, shows that its attempts ran from 1 to 5 with none missing or
            // repeated.
            if (std::ranges::find(expected, l) != expected.end()) seen.push_back(l);
        }
        EXPECT_EQ(seen, expected);
    }
    for (const char* label : {"番茄任务倒计时", "纯倒计时", "番茄计时", "自动计时"}) {
        const std::string l(label);
        EXPECT_EQ(ops_of(app, l), (std::vector<std::string>{l + ": show", l + ": set_focus"}));
    }
}

TEST(LabelSenders, SkipAWindowClosedAfterTheSecondAttempt) {
    TestApp app;
    ASSERT_EQ(app.listen(kClock, "update-task")["ok"], true);
    StdoutCapture out;
    const auto start = steady_clock::now();
    EXPECT_EQ(app.invoke("main", "open_simple_timer_window", Json::object())["ok"], true);
    // The second event comes at about 800 ms and the third is due at 1500, so the window has to be
    // destroyed in the gap between them.
    ASSERT_EQ(app.page(kClock).wait_events("update-task", 2).size(), 2u);
    app.backend().destroy_window(std::string(config::kSimpleTimerWindow));
    // Waits until 3680 ms, past the last slot and its allowance, so an attempt made after the
    // window closed would have been seen.
    std::this_thread::sleep_until(start + milliseconds(3500) + kLate);
    expect_schedule(app.page(kClock).events("update-task"), start, {300, 800});
    EXPECT_EQ(
        out.lines_starting("Sent"),
        (std::vector<std::string>{"Sent update-task event to simple timer window attempt 1",
                                  "Sent update-task event to simple timer window attempt 2"}));
}

TEST(Openers, TheRingOpenerStartsNoSender) {
    TestApp app;
    ASSERT_EQ(app.listen(kClock, "update-task")["ok"], true);
    EXPECT_EQ(app.invoke("可拖动番茄钟", "open_pomodoro_window", Json::object())["ok"], true);
    // 480 ms is past the first slot of the label senders, which is at 300 ms.
    std::this_thread::sleep_for(milliseconds(300) + kLate);
    EXPECT_TRUE(app.page(kClock).events("update-task").empty());
    EXPECT_EQ(ops_of(app, "番茄任务倒计时"),
              (std::vector<std::string>{"番茄任务倒计时: show", "番茄任务倒计时: set_focus"}));
}

struct MissingCase {
    const char* command;
    const char* label;
    Json args;
};

class OpenerOfAClosedWindow : public ::testing::TestWithParam<MissingCase> {};

TEST_P(OpenerOfAClosedWindow, FailsWithTheLabelAndDoesNothingElse) {
    TestApp app;
    const std::string label = GetParam().label;
    app.backend().destroy_window(label);
    StdoutCapture out;
    const auto answer = app.invoke("main", GetParam().command, GetParam().args);
    EXPECT_EQ(answer["error"], label + "窗口未找到");
    // The one operation listed is the test's own destroy_window, so the command itself did nothing
    // to the window.
    EXPECT_EQ(ops_of(app, label), std::vector<std::string>{label + ": destroyed"});
    // Only the clock's opener prints a line before it fails; the others must stay silent.
    const bool clock = label == kClock;
    EXPECT_EQ(out.lines(), clock ? std::vector<std::string>{"Draggable pomodoro window not found, "
                                                            "trying to get from config"}
                                 : std::vector<std::string>{});
}

// Each command gets the arguments it is given when it succeeds, so the missing window is what
// makes it fail.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenerOfAClosedWindow,
    ::testing::Values(MissingCase{"open_pomodoro_window", "番茄任务倒计时", Json::object()},
                      MissingCase{
                          "open_pomodoro_window_with_task", "番茄任务倒计时", {{"taskName", "a"}}},
                      MissingCase{"open_pure_countdown_window", "纯倒计时", Json::object()},
                      MissingCase{"open_simple_timer_window", "番茄计时", Json::object()},
                      MissingCase{"open_auto_timer_window", "自动计时", Json::object()},
                      MissingCase{"open_draggable_pomodoro_window",
                                  "可拖动番茄钟",
                                  {{"taskName", "a"}, {"timeLeft", 1}, {"isRunning", true}}}));

TEST(Openers, FailWithTheShellsTextWhenTheWindowCannotBeShown) {
    TestApp app;
    app.backend().refuse_messages();
    StdoutCapture out;
    // The openers are called as plain functions here, so the error is read from their result and
    // not from a page's answer.
    const auto call = [&](std::string cmd, Json args) {
        return vexil::Invoke{std::move(cmd), std::move(args), "main", "", app.handle(), {}};
    };
    const std::string refused = "runtime error: failed to send message to the webview";
    EXPECT_EQ(open_auto_timer_window(call("open_auto_timer_window", Json::object())).error(),
              refused);
    EXPECT_EQ(open_draggable_pomodoro_window(
                  call("open_draggable_pomodoro_window",
                       {{"taskName", "a"}, {"timeLeft", 1}, {"isRunning", true}}))
                  .error(),
              refused);
    // Past 300 ms, when the auto timer's sender would print its first line had it been started.
    std::this_thread::sleep_for(milliseconds(300) + kLate);
    EXPECT_TRUE(out.lines().empty());
}

}  // namespace
}  // namespace kestrel
