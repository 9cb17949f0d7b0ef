#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the start-up probe in a child process with its streams sent to files and its home in
// a folder of its own. `prepare` may lay out that home first.
fs::path probe_home(const std::string& scenario) {
    // ctest runs the cases side by side: each gets a home of its own.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name() + "-" + scenario;
    std::ranges::replace(name, '/', '-');
    return fs::path(testing::TempDir()) / name;
}

Outcome run_probe(const std::string& scenario, const std::function<void(const fs::path&)>& prepare = {}) {
    const fs::path dir = probe_home(scenario);
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    if (prepare) prepare(dir);
    const std::string out = (dir / "out").string();
    const std::string err = (dir / "err").string();
    const std::string cmd = "HOME=" + dir.string() + " XDG_DATA_HOME=" + (dir / "data").string() +
                            " XDG_CONFIG_HOME=" + (dir / "config").string() + " " +
                            std::string(KESTREL_BINARY_DIR) + "/probes/startup_probe " + scenario +
                            " >" + out + " 2>" + err;
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

TEST(Startup, WritesTheStartLinesFirstAndExitsWhenTheLastWindowIsGone) {
    const auto r = run_probe("close-windows");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Starting Vexil app...\nInitializing plugins...\n", 0), 0u) << r.out;
    // The setup hook runs after all six windows exist; closing main leaves the other five.
    EXPECT_NE(r.out.find("setup sees 6 windows, main found: true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after closing main: 5 windows"), std::string::npos) << r.out;
}

TEST(Startup, BuildsTheContextOnANamedThreadWithAnEightMebibyteStack) {
    const auto r = run_probe("context-thread");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The system keeps 15 bytes of a thread's name.
    EXPECT_NE(r.out.find("context thread: generated vexil | generated vexil context creation | 8388608"),
              std::string::npos)
        << r.out;
}

TEST(Startup, ALogFolderThatCannotBeMadeStopsStartUp) {
    const auto r = run_probe("close-windows", [](const fs::path& home) {
        fs::create_directories(home / "data" / "com.kestrel-pad.app");
        std::ofstream(home / "data" / "com.kestrel-pad.app" / "logs") << "not a folder";
    });
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_NE(r.err.find("error while running vexil application: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot create log folder"), std::string::npos) << r.err;
}

TEST(Startup, TheLogFileLiesInTheApplicationsFolder) {
    const auto r = run_probe("close-windows");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const fs::path home = probe_home("close-windows");
    EXPECT_TRUE(fs::exists(home / "data" / "com.kestrel-pad.app" / "logs" / "青隼台.log"));
}

struct FailureCase {
    const char* scenario;
    const char* message;
};

class StartupFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, EndsWithCode101AndTheMessageOnStandardError) {
    const auto r = run_probe(GetParam().scenario);
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.rfind("Starting Vexil app...\nInitializing plugins...\n", 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartupFailure,
    testing::Values(
        FailureCase{"context-fails", "invalid version `x`\nthe generated Vexil `Context` panicked during creation\n"},
        FailureCase{"backend-fails", "error while running vexil application: cannot open display\n"},
        FailureCase{"window-fails", "Failed to setup app: the display went away\n"},
        FailureCase{"setup-fails",
                    "Failed to setup app: error encountered during setup hook: main window missing\n"}),
    [](const auto& info) {
        std::string name = info.param.scenario;
        std::erase(name, '-');
        return name;
    });

}  // namespace
