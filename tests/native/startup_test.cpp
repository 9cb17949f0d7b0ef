/*
 * Each test has run_startup_probe play one named scenario of a start and then judges the finished
 * run by its exit code, its captured output and error text, and the home folder it leaves.
 * Successful runs must end with 0. Failed ones must end with 101 and a message on standard error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "probe_run.hpp"

namespace {

namespace fs = std::filesystem;

using kestrel::testing::run_startup_probe;
using kestrel::testing::ScenarioName;

TEST(Startup, WritesTheStartLinesFirstAndExitsWhenTheLastWindowIsGone) {
    const auto r = run_startup_probe("close-windows");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Searching backwards from position 0 can match at the very beginning alone, so a result of 0
    // means the output starts with these lines.
    EXPECT_EQ(r.out.rfind("Starting Vexil app...\nInitializing plugins...\n", 0), 0u) << r.out;
    // The setup hook runs after all six windows exist; closing main leaves the other five.
    EXPECT_NE(r.out.find("setup sees 6 windows, main found: true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after closing main: 5 windows"), std::string::npos) << r.out;
}

// The name is cut to "generated vexil", which is exactly 15 characters, and 8 * 1024 * 1024 gives
// the 8388608 expected here.
TEST(Startup, BuildsTheContextOnANamedThreadWithAnEightMebibyteStack) {
    const auto r = run_startup_probe("context-thread");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The system keeps 15 bytes of a thread's name.
    EXPECT_NE(
        r.out.find("context thread: generated vexil | generated vexil context creation | 8388608"),
        std::string::npos)
        << r.out;
}

TEST(Startup, ALogFolderThatCannotBeMadeStopsStartUp) {
    // A regular file takes the name of the log folder, so no folder can be made there.
    const auto r = run_startup_probe("close-windows", [](const fs::path& home) {
        fs::create_directories(home / "data" / "com.kestrel-pad.app");
        std::ofstream(home / "data" / "com.kestrel-pad.app" / "logs") << "not a folder";
    });
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_NE(r.err.find("error while running vexil application: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot create log folder"), std::string::npos) << r.err;
}

TEST(Startup, TheLogFileLiesInTheApplicationsFolder) {
    const auto r = run_startup_probe("close-windows");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(r.home / "data" / "com.kestrel-pad.app" / "logs" / "青隼台.log"));
}

struct FailureCase {
    const char* scenario;
    const char* message;
};

class StartupFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, EndsWithCode101AndTheMessageOnStandardError) {
    const auto r = run_startup_probe(GetParam().scenario);
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // The start lines must be there in the failing scenarios too, so they have to be written
    // before any of these failures ends the run.
    EXPECT_EQ(r.out.rfind("Starting Vexil app...\nInitializing plugins...\n", 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartupFailure,
    testing::Values(
        FailureCase{
            "context-fails",
            "invalid version `x`\nthe generated Vexil `Context` panicked during creation\n"},
        FailureCase{"backend-fails",
                    "error while running vexil application: cannot open display\n"},
        FailureCase{"window-fails", "Failed to setup app: the display went away\n"},
        FailureCase{
            "setup-fails",
            "Failed to setup app: error encountered during setup hook: main window missing\n"}),
    ScenarioName{});

}  // namespace
