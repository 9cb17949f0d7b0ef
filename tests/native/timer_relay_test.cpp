/*
 * Checks the timer commands that relay state between windows as events. A test builds its own
 * TestApp, subscribes one or both pages, invokes a command as if from a window, then compares the
 * events and printed lines with exact text. Subscribing has to come before the invoke, because the
 * pages are the only place the events are observed. Several tests destroy a window midway and
 * invoke again, to show that the number of copies follows the windows that exist at that moment
 * while the command still succeeds. A table at the end covers arguments that must be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/windows.hpp"
#include "stdout_capture.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using testing::StdoutCapture;
using testing::TestApp;
using vexil::Json;

// Only these two pages may listen; every emit reaches both.
const std::string kClock(config::kDraggablePomodoroWindow);
const std::string kMain(config::kMainWindow);

// The payloads as the pages receive them, serialised.
std::vector<std::string> dumps(const std::vector<testing::PageProbe::Event>& events) {
    // Comparing serialised text also pins number formatting and key order: the expected strings
    // have their keys in alphabetical order, whatever order the test passed the arguments in.
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.payload.dump());
    return out;
}

// Listens for `event` in both pages that may listen.
void listen_everywhere(TestApp& app, const std::string& event) {
    // ASSERT_EQ returns only from this helper, not from the calling test, so after a failed
    // subscription the test runs on and fails again at its event checks. The streamed label tells
    // which page it was.
    for (const auto& label : {kMain, kClock}) {
        ASSERT_EQ(app.listen(label, event)["ok"], true) << label;
    }
}

TEST(SendTimeUpdate, DeliversOneCopyPerExistingTimerWindowToEveryListener) {
    TestApp app;
    listen_everywhere(app, "update-time");
    EXPECT_EQ(app.invoke(kMain, "send_time_update", {{"timeLeft", 0}, {"isRunning", false}})["ok"],
              true);
    // One command gives five copies, one for each timer window, and both listeners get all of
    // them, not one each.
    const std::vector<std::string> five(5, R"({"isRunning":false,"timeLeft":0})");
    EXPECT_EQ(dumps(app.page(kClock).wait_events("update-time", 5)), five);
    EXPECT_EQ(dumps(app.page(kMain).wait_events("update-time", 5)), five);

    // A closed timer window no longer counts.
    app.backend().destroy_window("纯倒计时");
    EXPECT_EQ(app.invoke(kMain, "send_time_update",
                         {{"timeLeft", 4294967295u}, {"isRunning", true}})["ok"],
              true);
    // The list holds the whole history of the page, so the count covers both calls: 5 copies from
    // the first and 4 from the second, now that one timer window is gone, make 9.
    const auto events = app.page(kClock).events("update-time");
    ASSERT_EQ(events.size(), 9u);
    // 4294967295 is 2^32 - 1, the largest u32, and must arrive as that number without wrapping or
    // turning negative. One more is refused in the table below.
    EXPECT_EQ(events.back().payload.dump(), R"({"isRunning":true,"timeLeft":4294967295})");
}

TEST(SendTaskUpdate, SendsTheFullPayloadForTheRingAndTheFloatingClock) {
    TestApp app;
    listen_everywhere(app, "update-task");
    {
        // The capture lives only in this block, around the call whose lines are compared.
        StdoutCapture out;
        EXPECT_EQ(app.invoke(
                      kMain, "send_task_update",
                      {{"isRunning", true}, {"timeLeft", 1500}, {"taskName", "写 \"报告\""}})["ok"],
                  true);
        // The task name holds quotes and non-ASCII text: it is printed as it is here, while the
        // JSON payload below escapes the quotes. The order of the two lines is checked too.
        EXPECT_EQ(
            out.lines_starting("Sent update-task"),
            (std::vector<std::string>{
                "Sent update-task event from send_task_update: 写 \"报告\" with autoStart=true",
                "Sent update-task event to draggable pomodoro window: 写 \"报告\" with time_left: "
                "1500 and is_running: true"}));
    }
    // Both copies are the same full payload. autoStart is not among the arguments; the command
    // adds it as true, even when isRunning is false, as the next test shows.
    const std::vector<std::string> two(
        2, R"({"autoStart":true,"isRunning":true,"taskName":"写 \"报告\"","timeLeft":1500})");
    EXPECT_EQ(dumps(app.page(kClock).wait_events("update-task", 2)), two);
    EXPECT_EQ(dumps(app.page(kMain).wait_events("update-task", 2)), two);
}

TEST(SendTaskUpdate, WithoutTheRingSendsOneCopyAndPrintsOnlyTheSecondLine) {
    TestApp app;
    ASSERT_EQ(app.listen(kClock, "update-task")["ok"], true);
    // With this window gone, its copy and its printed line both drop out, and only the draggable
    // window's remain.
    app.backend().destroy_window(std::string(config::kPomodoroWindow));
    StdoutCapture out;
    EXPECT_EQ(app.invoke(kMain, "send_task_update",
                         {{"taskName", ""}, {"timeLeft", 0}, {"isRunning", false}})["ok"],
              true);
    // The empty task name is accepted and leaves two spaces in a row before "with", so the
    // expected text must keep both.
    EXPECT_EQ(out.lines_starting("Sent update-task"),
              std::vector<std::string>{"Sent update-task event to draggable pomodoro window:  with "
                                       "time_left: 0 and is_running: false"});
    // The list has exactly one element, so a second copy would fail the comparison as surely as a
    // missing one.
    EXPECT_EQ(dumps(app.page(kClock).events("update-task")),
              std::vector<std::string>{
                  R"({"autoStart":true,"isRunning":false,"taskName":"","timeLeft":0})"});
}

TEST(ToggleTimer, GoesToTheMainWindowWithAnEmptyObjectAndIgnoresExtraArguments) {
    TestApp app;
    listen_everywhere(app, "toggle-timer");
    {
        StdoutCapture out;
        // The unknown key "extra" neither causes a refusal nor reaches the payload, which stays {}
        // below.
        EXPECT_EQ(app.invoke(kClock, "toggle_pomodoro_timer", {{"extra", 1}})["ok"], true);
        EXPECT_EQ(out.lines_starting("Sent"),
                  std::vector<std::string>{"Sent toggle-timer event to main window"});
    }
    EXPECT_EQ(dumps(app.page(kMain).wait_events("toggle-timer", 1)),
              std::vector<std::string>{"{}"});

    // Without the main window: no event, no line, still success.
    app.backend().destroy_window(kMain);
    StdoutCapture out;
    // The call comes from the clock, which still exists, so only the target of the event is
    // missing.
    const auto answer = app.invoke(kClock, "toggle_pomodoro_timer", Json::object());
    EXPECT_EQ(answer["ok"], true);
    EXPECT_TRUE(answer["value"].is_null());
    EXPECT_TRUE(out.lines_starting("Sent").empty());
    // The one event is left from the first call, which the clock also heard; a count of 2 would
    // mean that the second call had emitted.
    EXPECT_EQ(app.page(kClock).events("toggle-timer").size(), 1u);
}

TEST(SendTimeComplete, EmitsTheCompletionWhileTheRingExists) {
    TestApp app;
    ASSERT_EQ(app.listen(kClock, "time-complete")["ok"], true);
    EXPECT_EQ(
        app.invoke(kMain, "send_time_complete", {{"taskName", "读书"}, {"pomodoroCount", 3}})["ok"],
        true);
    // After this the command still answers ok but emits nothing, so the list below holds only the
    // first call's event, with count 3 and not 4.
    app.backend().destroy_window(std::string(config::kPomodoroWindow));
    EXPECT_EQ(
        app.invoke(kMain, "send_time_complete", {{"taskName", "x"}, {"pomodoroCount", 4}})["ok"],
        true);
    EXPECT_EQ(dumps(app.page(kClock).events("time-complete")),
              std::vector<std::string>{R"({"pomodoroCount":3,"taskName":"读书"})"});
}

// One refused call: the command, its arguments as JSON text and the exact error expected. The
// wording is compared in full, so a change to any message must be made here too.
struct InvalidCase {
    const char* command;
    const char* args;
    const char* error;
};

class InvalidArguments : public ::testing::TestWithParam<InvalidCase> {};

// A refused call emits nothing, prints nothing and touches no window.
TEST_P(InvalidArguments, AreRefusedBeforeAnythingHappens) {
    TestApp app;
    for (const char* event : {"update-time", "update-task", "time-complete"}) {
        ASSERT_EQ(app.listen(kClock, event)["ok"], true);
    }
    // Capturing starts after the app is up and the page has subscribed, so only output of the
    // refused call can break the check for no lines.
    StdoutCapture out;
    const auto answer = app.invoke(kMain, GetParam().command, Json::parse(GetParam().args));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], GetParam().error);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(out.lines().empty()) << out.lines().front();
    // Messages of other types may be present, so only those of type "event" count as a failure.
    for (const auto& m : app.page(kClock).messages()) EXPECT_NE(m["type"], "event") << m.dump();
    // Windows created while the app starts are recorded as well, hence operations ending in ":
    // create" are let through and others fail.
    for (const auto& op : app.backend().ops()) EXPECT_TRUE(op.ends_with(": create")) << op;
}

// The rows cover a negative number, a fraction, 2^32 (one above the u32 range), a wrong type, null
// and a missing key. The row with a null taskName and timeLeft -3 has two faults and expects the
// one for taskName, which fixes the order of checking. The last row shows that the key must be
// spelled taskName: task_name counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidArguments,
    ::testing::Values(
        InvalidCase{
            "send_time_update", R"({"timeLeft":-1,"isRunning":true})",
            "invalid args `timeLeft` for command `send_time_update`: invalid value: integer "
            "`-1`, expected u32"},
        InvalidCase{
            "send_time_update", R"({"timeLeft":1.5,"isRunning":true})",
            "invalid args `timeLeft` for command `send_time_update`: invalid type: floating "
            "point `1.5`, expected u32"},
        InvalidCase{
            "send_time_update", R"({"timeLeft":4294967296,"isRunning":true})",
            "invalid args `timeLeft` for command `send_time_update`: invalid value: integer "
            "`4294967296`, expected u32"},
        InvalidCase{"send_time_update", R"({"timeLeft":"1500","isRunning":true})",
                    "invalid args `timeLeft` for command `send_time_update`: invalid type: string "
                    "\"1500\", expected u32"},
        InvalidCase{"send_time_update", R"({"isRunning":true})",
                    "invalid args `timeLeft` for command `send_time_update`: command "
                    "send_time_update missing required key timeLeft"},
        InvalidCase{"send_time_update", R"({"timeLeft":10,"isRunning":"true"})",
                    "invalid args `isRunning` for command `send_time_update`: invalid type: string "
                    "\"true\", expected a boolean"},
        InvalidCase{"send_task_update", R"({"taskName":"a","timeLeft":10})",
                    "invalid args `isRunning` for command `send_task_update`: command "
                    "send_task_update missing required key isRunning"},
        InvalidCase{"send_task_update", R"({"taskName":null,"timeLeft":-3,"isRunning":true})",
                    "invalid args `taskName` for command `send_task_update`: invalid type: null, "
                    "expected a string"},
        InvalidCase{"send_time_complete", R"({"taskName":"a","pomodoroCount":-1})",
                    "invalid args `pomodoroCount` for command `send_time_complete`: invalid value: "
                    "integer `-1`, expected u32"},
        InvalidCase{"open_draggable_pomodoro_window",
                    R"({"taskName":"a","timeLeft":-1,"isRunning":true})",
                    "invalid args `timeLeft` for command `open_draggable_pomodoro_window`: invalid "
                    "value: integer `-1`, expected u32"},
        InvalidCase{"open_draggable_pomodoro_window",
                    R"({"taskName":"a","timeLeft":4294967296,"isRunning":true})",
                    "invalid args `timeLeft` for command `open_draggable_pomodoro_window`: invalid "
                    "value: integer `4294967296`, expected u32"},
        InvalidCase{
            "open_draggable_pomodoro_window", R"({"taskName":"a","timeLeft":5,"isRunning":"no"})",
            "invalid args `isRunning` for command `open_draggable_pomodoro_window`: invalid "
            "type: string \"no\", expected a boolean"},
        InvalidCase{"open_pomodoro_window_with_task", R"({"task_name":"a"})",
                    "invalid args `taskName` for command `open_pomodoro_window_with_task`: command "
                    "open_pomodoro_window_with_task missing required key taskName"}));

}  // namespace
}  // namespace kestrel
