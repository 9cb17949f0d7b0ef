/*
 * Feeds vexil::CrashWindow, set to three crashes in 60 seconds, made-up time points and checks at
 * which crash record() first answers true, so no case has to wait for real time to pass.
 */
#include "core/crash_window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = vexil::CrashWindow::Clock;

struct CrashCase {
    const char* name;
    std::vector<Clock::duration> at;  // since the first
    bool too_many;                    // after the last
};

class CrashWindowCases : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashWindowCases, SaysWhenTheLimitIsReachedWithinTheStretch) {
    vexil::CrashWindow window(3, 60s);
    const auto start = Clock::time_point() + 1h;
    bool last = false;
    for (std::size_t i = 0; i < GetParam().at.size(); ++i) {
        last = window.record(start + GetParam().at[i]);
        // Every crash before the last must answer false, so a window that trips too soon fails
        // even if its last answer is right.
        if (i + 1 < GetParam().at.size()) {
            EXPECT_FALSE(last) << "crash " << i;
        }
    }
    EXPECT_EQ(last, GetParam().too_many);
}

// The edge is exclusive: a third crash at 59 s reaches the limit, but at exactly 60 s the first
// one no longer counts.
INSTANTIATE_TEST_SUITE_P(
    Limits, CrashWindowCases,
    testing::Values(CrashCase{"TwoQuickOnes", {0s, 1s}, false},
                    CrashCase{"ThreeWithinAMinute", {0s, 30s, 59s}, true},
                    CrashCase{"ThreeSpreadOverMoreThanAMinute", {0s, 30s, 60s}, false},
                    // The oldest has left the stretch, the two after it have not.
                    CrashCase{"FourSlidingOnes", {0s, 40s, 80s, 90s}, true},
                    CrashCase{"OneEachMinute", {0s, 61s, 122s, 183s}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
