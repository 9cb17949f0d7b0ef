/*
 * Drives the window commands against a test application whose backend records each window
 * operation as text. Most tests invoke a command under a caller's window label and compare the
 * answer, the recorded operations and the lines printed. The record is cumulative within one
 * application, so each test starts its own and the order of operations is part of what is checked.
 * The last tests run command bodies directly, with a message loop that refuses or ignores what it
 * is sent.
 */
#include "commands/window_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "config/windows.hpp"
#include "stdout_capture.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using testing::StdoutCapture;
using testing::TestApp;
using vexil::Json;

// The labels of the two windows most commands act on. They appear as the prefix of the recorded
// operations: 番茄任务倒计时 for the ring and 可拖动番茄钟 for the floating clock.
const std::string kRing(config::kPomodoroWindow);
const std::string kClock(config::kDraggablePomodoroWindow);

// The window operations carried out so far, creation left out.
std::vector<std::string> ops(TestApp& app) {
    std::vector<std::string> found;
    for (const auto& op : app.backend().ops()) {
        // Only creation is dropped; a window destroyed by a test stays in the list, so tests that
        // destroy one must expect that entry.
        if (!op.ends_with(": create")) found.push_back(op);
    }
    return found;
}

// A call as the shell hands it to a command, for bodies run straight from a test.
vexil::Invoke direct_call(TestApp& app, std::string cmd, Json args = Json::object()) {
    // The caller is fixed as "main", so a body that looks at its caller takes the branch for other
    // pages.
    return vexil::Invoke{std::move(cmd), std::move(args), "main", "", app.handle(), {}};
}

TEST(CommandTable, HoldsTheSeventeenCommandsInRegistrationOrder) {
    std::vector<std::string> names;
    // The full list is compared, so a command that is added, dropped, doubled or moved has to be
    // changed here as well.
    for (const auto& command : app_commands().commands()) names.emplace_back(command.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "greet", "open_pomodoro_window", "minimize_window", "set_always_on_top",
                  "start_dragging", "close_window", "minimize_pomodoro_window",
                  "restore_pomodoro_window", "open_pomodoro_window_with_task",
                  "open_pure_countdown_window", "open_simple_timer_window",
                  "open_auto_timer_window", "send_time_update", "send_time_complete",
                  "send_task_update", "toggle_pomodoro_timer", "open_draggable_pomodoro_window"}));
}

struct PlacementCase {
    // Becomes the end of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    const char* command;
    vexil::MonitorInfo monitor;
    std::vector<std::string> ops;
};

class RingPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RingPlacement, SizesAndPlacesTheRingInLogicalPixelsOfItsMonitor) {
    TestApp app;
    // Set before the command runs, as the placement is worked out from the monitor of the ring's
    // window at that moment.
    app.backend().set_monitor(kRing, GetParam().monitor);
    const auto answer = app.invoke("main", GetParam().command, Json::object());
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_TRUE(answer["value"].is_null());
    EXPECT_EQ(ops(app), GetParam().ops);
}

// 2560x1440 at scale 2 is 1280x720 in logical pixels. The strip is centred at the top: (1280 -
// 220) / 2 = 530. The restored ring is centred both ways: (1280 - 280) / 2 = 500 and (720 - 320) /
// 2 = 200.
const vexil::MonitorInfo kHiDpi{"hidpi", {2560, 1440}, {0, 0}, 2.0};
// This monitor starts at x 1920, which is added to the centred place: 1920 + (1920 - 220) / 2 =
// 2770 for the strip and 1920 + (1920 - 280) / 2 = 2740 for the restored ring, whose y is (1080 -
// 320) / 2 = 380.
const vexil::MonitorInfo kSecond{"second", {1920, 1080}, {1920, 0}, 1.0};

INSTANTIATE_TEST_SUITE_P(
    Monitors, RingPlacement,
    ::testing::Values(
        PlacementCase{"StripAtScale2",
                      "minimize_pomodoro_window",
                      kHiDpi,
                      {"番茄任务倒计时: set_always_on_top true", "番茄任务倒计时: set_size 220x50",
                       "番茄任务倒计时: set_position 530,0"}},
        PlacementCase{"RestoreAtScale2",
                      "restore_pomodoro_window",
                      kHiDpi,
                      {"番茄任务倒计时: set_size 280x320", "番茄任务倒计时: set_position 500,200"}},
        PlacementCase{"StripOnSecondMonitor",
                      "minimize_pomodoro_window",
                      kSecond,
                      {"番茄任务倒计时: set_always_on_top true", "番茄任务倒计时: set_size 220x50",
                       "番茄任务倒计时: set_position 2770,0"}},
        PlacementCase{
            "RestoreOnSecondMonitor",
            "restore_pomodoro_window",
            kSecond,
            {"番茄任务倒计时: set_size 280x320", "番茄任务倒计时: set_position 2740,380"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RingPlacement, WithoutAMonitorFailsAfterTheSizeAndKeepsThePosition) {
    TestApp app;
    app.backend().set_monitor(kRing, std::nullopt);
    const auto strip = app.invoke("main", "minimize_pomodoro_window", Json::object());
    EXPECT_EQ(strip["error"], "无法获取显示器");
    const auto restore = app.invoke("main", "restore_pomodoro_window", Json::object());
    EXPECT_EQ(restore["error"], "无法获取显示器");
    // The failure comes after part of the work: the strip is already on top and resized when the
    // monitor is asked for, and nothing is rolled back. Restoring sets only the size before it
    // fails.
    EXPECT_EQ(ops(app), (std::vector<std::string>{"番茄任务倒计时: set_always_on_top true",
                                                  "番茄任务倒计时: set_size 220x50",
                                                  "番茄任务倒计时: set_size 280x320"}));
}

TEST(SetAlwaysOnTop, SetsBothWindowsAndReportsAMissingFloatingClock) {
    TestApp app;
    {
        // The inner block ends this capture before the second one below starts, so the two do not
        // overlap.
        StdoutCapture out;
        EXPECT_EQ(app.invoke("自动计时", "set_always_on_top", {{"alwaysOnTop", false}})["ok"],
                  true);
        EXPECT_EQ(out.lines_starting("Set draggable"),
                  std::vector<std::string>{"Set draggable pomodoro window always on top: false"});
    }
    EXPECT_EQ(ops(app), (std::vector<std::string>{"番茄任务倒计时: set_always_on_top false",
                                                  "可拖动番茄钟: set_always_on_top false"}));

    app.backend().destroy_window(kClock);
    StdoutCapture out;
    EXPECT_EQ(app.invoke("main", "set_always_on_top", {{"alwaysOnTop", true}})["ok"], true);
    EXPECT_EQ(out.lines_starting("Draggable"),
              std::vector<std::string>{"Draggable pomodoro window not found"});
    EXPECT_TRUE(out.lines_starting("Set draggable").empty());
    // The record still holds the operations of the first half, so only its end is checked. An
    // operation on the clock after the ring's would stand here instead.
    EXPECT_EQ(ops(app).back(), "番茄任务倒计时: set_always_on_top true");
}

TEST(SetAlwaysOnTop, RefusesANonBooleanBeforeTouchingAWindow) {
    TestApp app;
    StdoutCapture out;
    // The text "true" is not turned into a boolean. The arguments are checked before the first
    // window operation, so a refused call leaves no window half changed and prints nothing.
    const auto answer = app.invoke("main", "set_always_on_top", {{"alwaysOnTop", "true"}});
    EXPECT_EQ(answer["error"],
              "invalid args `alwaysOnTop` for command `set_always_on_top`: invalid type: string "
              "\"true\", expected a boolean");
    EXPECT_TRUE(ops(app).empty());
    EXPECT_TRUE(out.lines().empty());
}

// The caller's window label and the full list of operations its call must cause, in order.
struct CloseCase {
    const char* caller;
    std::vector<std::string> ops;
};

class CloseWindow : public ::testing::TestWithParam<CloseCase> {};

// The ring and the floating clock are always hidden; a text timer that calls also hides itself.
TEST_P(CloseWindow, HidesTheTimerWindowsAndATextTimerThatCalls) {
    TestApp app;
    StdoutCapture out;
    EXPECT_EQ(app.invoke(GetParam().caller, "close_window", Json::object())["ok"], true);
    EXPECT_EQ(ops(app), GetParam().ops);
    EXPECT_EQ(out.lines_starting("Draggable"),
              std::vector<std::string>{"Draggable pomodoro window hidden"});
}

// Only the first two callers are hidden along with the ring and the clock. The ring is not hidden
// a second time when it calls, and 纯倒计时 stays open although it calls too.
INSTANTIATE_TEST_SUITE_P(
    Callers, CloseWindow,
    ::testing::Values(
        CloseCase{"番茄计时", {"番茄任务倒计时: hide", "可拖动番茄钟: hide", "番茄计时: hide"}},
        CloseCase{"自动计时", {"番茄任务倒计时: hide", "可拖动番茄钟: hide", "自动计时: hide"}},
        CloseCase{"番茄任务倒计时", {"番茄任务倒计时: hide", "可拖动番茄钟: hide"}},
        CloseCase{"纯倒计时", {"番茄任务倒计时: hide", "可拖动番茄钟: hide"}},
        CloseCase{"main", {"番茄任务倒计时: hide", "可拖动番茄钟: hide"}}));

TEST(CloseWindow, WithTheFloatingClockClosedHidesTheRingAndPrintsNothing) {
    TestApp app;
    app.backend().destroy_window(kClock);
    StdoutCapture out;
    EXPECT_EQ(app.invoke("番茄任务倒计时", "close_window", Json::object())["ok"], true);
    // The first entry comes from the test's own destroy call, not from the command.
    EXPECT_EQ(ops(app),
              (std::vector<std::string>{"可拖动番茄钟: destroyed", "番茄任务倒计时: hide"}));
    EXPECT_TRUE(out.lines_starting("Draggable").empty());
}

TEST(WindowCommands, MissingWindowsAreSkippedWithSuccess) {
    TestApp app;
    app.backend().destroy_window(kRing);
    app.backend().destroy_window(kClock);
    // The success of a missing window is silent: after all five commands the record still holds
    // nothing but the two destructions.
    for (const char* cmd : {"minimize_window", "start_dragging", "minimize_pomodoro_window",
                            "restore_pomodoro_window", "close_window"}) {
        const auto answer = app.invoke("main", cmd, Json::object());
        EXPECT_EQ(answer["ok"], true) << cmd << answer.dump();
    }
    EXPECT_EQ(ops(app),
              (std::vector<std::string>{"番茄任务倒计时: destroyed", "可拖动番茄钟: destroyed"}));
}

TEST(WindowCommands, MinimizeActsOnTheRingWhoeverCalls) {
    TestApp app;
    // The caller is another timer page, and the recorded operation is still on the ring, so the
    // command does not minimize the window it was called from.
    EXPECT_EQ(app.invoke("番茄计时", "minimize_window", Json::object())["ok"], true);
    EXPECT_EQ(ops(app), std::vector<std::string>{"番茄任务倒计时: minimize"});
}

// The ring drags itself; from any other page the command drags the floating clock.
TEST(StartDragging, DragsTheRingWhenTheRingCallsAndTheFloatingClockOtherwise) {
    TestApp app;
    // The floating clock is the last caller: it has no branch of its own and drags itself only
    // because the clock is the default.
    for (const char* caller : {"番茄任务倒计时", "main", "番茄计时", "可拖动番茄钟"}) {
        EXPECT_EQ(app.invoke(caller, "start_dragging", Json::object())["ok"], true) << caller;
    }
    EXPECT_EQ(ops(app), (std::vector<std::string>{
                            "番茄任务倒计时: start_dragging", "可拖动番茄钟: start_dragging",
                            "可拖动番茄钟: start_dragging", "可拖动番茄钟: start_dragging"}));
}

TEST(WindowCommands, FailWithTheShellsTextWhenTheLoopTakesNoMessages) {
    TestApp app;
    app.backend().refuse_messages();
    const std::string refused = "runtime error: failed to send message to the webview";
    // The bodies are called directly, so the error is seen as they return it. These four need no
    // arguments, and the command name passed does not matter to them; set_always_on_top needs its
    // flag and follows separately.
    for (auto* body :
         {minimize_window, close_window, minimize_pomodoro_window, restore_pomodoro_window}) {
        const auto result = body(direct_call(app, "any"));
        // Must stop the test, as error() may not be called on a result that holds a value.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), refused);
    }
    const auto pin =
        set_always_on_top(direct_call(app, "set_always_on_top", {{"alwaysOnTop", true}}));
    EXPECT_EQ(pin.error(), refused);
    // A drag that cannot be handed over is not an error.
    EXPECT_TRUE(start_dragging(direct_call(app, "start_dragging")).has_value());
}

TEST(WindowCommands, FailWhenTheMonitorQueryGetsNoAnswer) {
    TestApp app;
    // Unlike a refused message, the post is accepted here and then dropped. The failure is
    // therefore one of receiving, not of sending, and the command must return with it rather than
    // wait for ever.
    app.backend().swallow_posts();
    const auto result = restore_pomodoro_window(direct_call(app, "restore_pomodoro_window"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "runtime error: failed to receive message from webview");
}

}  // namespace
}  // namespace kestrel
