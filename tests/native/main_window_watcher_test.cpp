/*
 * Feeds hand-made resize reports to the main window's watcher and checks both the events its page
 * receives and the lines printed on standard output. A size with a zero side counts as minimised,
 * the next size without one as restored, and only a change between the two is reported. The first
 * test goes through an installed watcher and the headless backend; the second calls the handler
 * directly with a watcher of its own, in an application whose main window is gone.
 */
#include "hooks/main_window_watcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stdout_capture.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using testing::StdoutCapture;
using testing::TestApp;
using vexil::Json;
using vexil::ev::Resized;

// Only lines that begin like this are compared, so other output cannot upset the exact lists
// below. No entry is the start of another, so a line is collected at most once.
const std::vector<std::string> kWatcherLines = {"Adding", "Main window", "Sent vexil://"};

std::vector<std::string> watcher_lines(StdoutCapture& out) {
    std::vector<std::string> found;
    for (const auto& line : out.lines()) {
        for (const auto& prefix : kWatcherLines) {
            if (line.starts_with(prefix)) found.push_back(line);
        }
    }
    return found;
}

TEST(MainWindowWatcher, ReportsEachMinimiseAndTheNextRestoreOnce) {
    StdoutCapture out;
    TestApp app(command_handler, install_main_window_watcher);
    ASSERT_EQ(app.listen("main", "vexil://window-minimize")["ok"], true);
    ASSERT_EQ(app.listen("main", "vexil://window-restore")["ok"], true);

    auto& backend = app.backend();
    // Not minimised before, so a size without a zero side sends no restore here: the single one
    // expected below comes from 1920x1080.
    backend.report("main", Resized{{800, 600}});  // resized by hand while shown
    backend.report("main", Resized{{0, 0}});      // minimised
    backend.report("main", Resized{{0, 0}});      // again: nothing
    backend.report("main", Resized{{0, 600}});    // still zero wide
    backend.report("main", vexil::ev::Focused{true});
    backend.report("main", Resized{{1920, 1080}});  // restored, maximised
    backend.report("main", Resized{{1000, 700}});
    // A zero height alone is enough, which makes this the second minimise event.
    backend.report("main", Resized{{1000, 0}});  // minimised once more
    // A round trip after the reports: everything they caused has been delivered by its answer.
    EXPECT_EQ(app.invoke("main", "greet", {{"name", "x"}})["ok"], true);

    const auto& page = app.page("main");
    const auto minimize = page.events("vexil://window-minimize");
    const auto restore = page.events("vexil://window-restore");
    ASSERT_EQ(minimize.size(), 2u);
    ASSERT_EQ(restore.size(), 1u);
    EXPECT_EQ(minimize[0].payload, Json::object());
    EXPECT_EQ(restore[0].payload, Json::object());
    // The two kinds of event sit in separate lists, so only `at` shows that they alternated.
    EXPECT_LT(minimize[0].at, restore[0].at);
    EXPECT_LT(restore[0].at, minimize[1].at);
    // One line for attaching and two for each of the three changes, seven in all.
    EXPECT_EQ(watcher_lines(out), (std::vector<std::string>{
                                      "Adding resize listener to main window",
                                      "Main window minimized",
                                      "Sent vexil://window-minimize event to main window",
                                      "Main window restored",
                                      "Sent vexil://window-restore event to main window",
                                      "Main window minimized",
                                      "Sent vexil://window-minimize event to main window",
                                  }));
}

TEST(MainWindowWatcher, WithoutTheMainWindowNothingIsAttachedOrSent) {
    TestApp app;
    app.backend().destroy_window("main");
    ASSERT_EQ(app.invoke("番茄计时", "greet", {{"name", "x"}})["ok"], true);  // after the close
    StdoutCapture out;
    // A missing main window is not an error: the call succeeds, and the lack of an "Adding" line
    // below shows that no listener was attached.
    EXPECT_TRUE(install_main_window_watcher(app.handle()).has_value());

    // The flag still turns when the window cannot be found to report through.
    MainWindowWatcher watcher{app.handle(), false};
    main_window_minimize_watcher(watcher, Resized{{0, 0}});
    EXPECT_TRUE(watcher.main_window_minimized);
    main_window_minimize_watcher(watcher, Resized{{10, 10}});
    EXPECT_FALSE(watcher.main_window_minimized);
    EXPECT_EQ(watcher_lines(out),
              (std::vector<std::string>{"Main window minimized", "Main window restored"}));
}

}  // namespace
}  // namespace kestrel
