/*
 * Checks how starts that share a folder settle which of them runs. A claim yields the lock when
 * the folder is free, a hand-over when the holder's serve callback returns true, and NoAnswer when
 * the holder stays silent for the whole wait; after a callback that returns false, the claimant
 * waits for the folder itself. Most tests play both sides in one process, using a second thread
 * where a claim must block, and one forks a child so that the holder can be killed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vexil/single_instance.hpp>

#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kestrel::testing::unique_test_dir;

// An error and a NoAnswer both give false; the value is checked first because an error holds no
// variant to look into.
bool is_lock(const std::expected<vexil::InstanceClaim, std::string>& claim) {
    return claim && std::holds_alternative<vexil::InstanceLock>(*claim);
}
bool handed_over(const std::expected<vexil::InstanceClaim, std::string>& claim) {
    return claim && std::holds_alternative<vexil::HandedOver>(*claim);
}

// A folder whose socket path is too long for a socket address is served all the same.
class InstanceHandOver : public testing::TestWithParam<bool> {};

TEST_P(InstanceHandOver, ALaterStartActivatesTheHolderAndTheFolderIsFreeOnceItIsGone) {
    auto dir = unique_test_dir("instance");
    // This one folder name is already longer than the 108 bytes Linux allows for a socket path,
    // yet within the 255 allowed for a file name.
    if (GetParam()) dir /= std::string(120, 'd');
    std::atomic<int> activated = 0;
    {
        // The holder lives only inside this block; leaving it frees the folder for the last claim
        // of the test.
        auto first = vexil::claim_instance(dir);
        ASSERT_TRUE(is_lock(first)) << (first ? "handed over" : first.error());

        // The holder may still be starting when the next start knocks: that start waits.
        auto second = std::async(std::launch::async, [&] { return vexil::claim_instance(dir); });
        // Gives the second start time to knock while nobody serves yet; the count must still be 0.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(activated, 0);
        std::get<vexil::InstanceLock>(*first).serve([&] {
            ++activated;
            return true;
        });
        const auto claimed = second.get();
        EXPECT_TRUE(handed_over(claimed)) << (claimed ? "locked" : claimed.error());
        EXPECT_EQ(activated, 1);

        EXPECT_TRUE(handed_over(vexil::claim_instance(dir)));
        EXPECT_EQ(activated, 2);
    }
    EXPECT_TRUE(is_lock(vexil::claim_instance(dir)));
}

INSTANTIATE_TEST_SUITE_P(Folders, InstanceHandOver, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Deep" : "Short"; });

TEST(Instance, AHolderThatNeverAnswersIsReportedAfterTheWait) {
    const auto dir = unique_test_dir("instance-mute");
    const auto first = vexil::claim_instance(dir);
    ASSERT_TRUE(is_lock(first));
    const auto started = std::chrono::steady_clock::now();
    const auto second = vexil::claim_instance(dir, {.wait = 300ms});
    ASSERT_TRUE(second.has_value()) << second.error();
    ASSERT_TRUE(std::holds_alternative<vexil::NoAnswer>(*second));
    // The configured wait is reported, not the measured time, so an exact comparison holds.
    EXPECT_EQ(std::get<vexil::NoAnswer>(*second).waited, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// A holder that cannot show itself (its window was closed) ends; the start that asked waits for
// the folder and takes it.
TEST(Instance, ALaterStartTakesOverFromAHolderThatIsEnding) {
    const auto dir = unique_test_dir("instance-ending");
    auto claimed = vexil::claim_instance(dir);
    ASSERT_TRUE(is_lock(claimed));
    // Kept in an optional so that the test can drop the lock at a moment of its choosing.
    std::optional<vexil::InstanceLock> first(std::move(std::get<vexil::InstanceLock>(*claimed)));
    std::atomic<bool> asked = false;
    first->serve([&] {
        asked = true;
        return false;
    });
    auto second = std::async(std::launch::async, [&] { return vexil::claim_instance(dir); });
    while (!asked) std::this_thread::sleep_for(10ms);
    // The lock is held for a while after the refusal, so the second start gets it only if it keeps
    // waiting.
    std::this_thread::sleep_for(200ms);
    first.reset();
    const auto next = second.get();
    EXPECT_TRUE(is_lock(next)) << (next ? "handed over" : next.error());
}

// A holder killed outright leaves its lock file and socket behind; neither stands in the way.
TEST(Instance, AKilledHolderDoesNotBlockTheNextStart) {
    const auto dir = unique_test_dir("instance-killed");
    // The child sends one byte once it is serving. Without that signal the parent could claim
    // first and get the lock itself.
    std::array<int, 2> ready{};
    ASSERT_EQ(::pipe(ready.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit or the kill, so it never returns into the test runner it
    // was forked from.
    if (child == 0) {
        auto claim = vexil::claim_instance(dir);
        if (!is_lock(claim)) ::_exit(3);
        std::get<vexil::InstanceLock>(*claim).serve([] { return true; });
        const char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent's write end is closed by now, so if the child exits early the read returns 0 and
    // the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_TRUE(handed_over(vexil::claim_instance(dir)));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Makes sure there really is a leftover socket, or the takeover below would prove nothing.
    ASSERT_TRUE(fs::exists(dir / "instance.sock"));

    auto next = vexil::claim_instance(dir, {.wait = 2s});
    ASSERT_TRUE(is_lock(next)) << (next ? "handed over" : next.error());
    // Taking the lock is not enough: the new holder must also be reachable where the old socket
    // lay.
    std::get<vexil::InstanceLock>(*next).serve([] { return true; });
    EXPECT_TRUE(handed_over(vexil::claim_instance(dir)));
}

}  // namespace
