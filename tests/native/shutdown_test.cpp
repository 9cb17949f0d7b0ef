#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/app_access.hpp"
#include "hooks/main_window_watcher.hpp"
#include "stdout_capture.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using testing::StdoutCapture;
using testing::TestApp;
using vexil::Json;

// Senders still waiting when the loop ends, and the main window's watcher, hold handles to the
// application; none of them may keep it alive or run once it is gone.
TEST(Shutdown, WorkPendingAtTheEndNeitherRunsNorKeepsTheApplicationAlive) {
    auto app = std::make_unique<TestApp>(command_handler, install_main_window_watcher);
    const std::weak_ptr<vexil::Manager> manager = vexil::AppAccess::manager(app->handle());
    // Their first sends are 300 ms and 1200 ms away.
    ASSERT_EQ(app->invoke("main", "open_simple_timer_window", Json::object())["ok"], true);
    ASSERT_EQ(app->invoke("main", "open_draggable_pomodoro_window",
                          {{"taskName", "a"}, {"timeLeft", 1}, {"isRunning", true}})["ok"],
              true);
    StdoutCapture out;
    const vexil::AppHandle handle = app->handle();
    app.reset();

    EXPECT_TRUE(manager.expired());
    EXPECT_FALSE(handle);
    EXPECT_FALSE(handle.find_window("main").has_value());
    EXPECT_FALSE(handle.post_to_main([] {}));
    EXPECT_EQ(handle.package().name, "青隼台");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(out.lines_starting("Sent").empty());
}

}  // namespace
}  // namespace kestrel
