#pragma once
// Runs the start-up probe (tests/native/probes/startup_probe.cpp) in a child process, as the
// program starts: its streams go to files and its home is a folder of the test's own.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "temp_dir.hpp"

namespace kestrel::testing {

struct ProbeOutcome {
    int exit_code = -1;
    std::string out;
    std::string err;
    std::filesystem::path home;
};

// `prepare` may lay out the home (with its empty data folder) before the probe starts.
inline ProbeOutcome run_startup_probe(
    const std::string& scenario,
    const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    const auto home = unique_test_dir("probe-" + scenario);
    std::filesystem::create_directories(home / "data");
    if (prepare) prepare(home);
    const auto out = home / "out";
    const auto err = home / "err";
    const std::string cmd = "HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() +
                            " XDG_CONFIG_HOME=" + (home / "config").string() + " " +
                            KESTREL_BINARY_DIR + "/probes/startup_probe " + scenario + " >" +
                            out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err), home};
}

// Names the cases of a suite parameterised by probe scenario after the scenario, without the
// dashes that test names may not hold.
struct ScenarioName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        std::string name = info.param.scenario;
        std::erase(name, '-');
        return name;
    }
};

}  // namespace kestrel::testing
