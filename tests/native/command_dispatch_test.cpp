/*
 * Checks the path of a command call from its arguments to its single answer. The first tests feed
 * hand-built calls straight to the argument readers and compare the exact error text. The table
 * tests then send calls through a TestApp, whose event loop runs sync handlers itself while async
 * handlers run on another thread. The last tests cover the responder, which answers once even if
 * its call is dropped or the loop has ended.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vexil/args.hpp>

#include "commands/command_table.hpp"
#include "commands/greet.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using testing::TestApp;
using vexil::Json;

// Only the body varies between calls. The fixed command name inside the call does not reach the
// error texts: those use the name passed to read_arg, which is why the greet reads below can share
// this helper.
vexil::Invoke call_with(vexil::InvokeBody body) {
    return vexil::Invoke{"send_time_update", std::move(body), "main", "", {}, {}};
}

// What a command like send_time_update reads, in table order.
std::expected<void, std::string> read_time_update(const vexil::Invoke& call) {
    // The early return fixes which error is reported: with timeLeft at -5 and isRunning absent,
    // the result names timeLeft and isRunning is never read.
    auto time_left = vexil::read_arg<std::uint32_t>(call, "send_time_update", "timeLeft");
    if (!time_left) return std::unexpected(time_left.error());
    auto running = vexil::read_arg<bool>(call, "send_time_update", "isRunning");
    if (!running) return std::unexpected(running.error());
    return {};
}

struct ReaderCase {
    const char* args;
    const char* error;  // empty: accepted
};

class ArgumentReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ArgumentReaders, AcceptOrRefuseWithTheInvalidArgumentText) {
    const auto& c = GetParam();
    // The arguments go through the JSON parser, so the readers see the number type it chose. 1e3
    // arrives as floating point and is refused as `1000`, although its value is whole.
    const auto result = read_time_update(call_with(Json::parse(c.args)));
    if (std::string(c.error).empty()) {
        // The streamed error() is evaluated only when the expectation fails, so it is not called
        // on a result that holds success.
        EXPECT_TRUE(result.has_value()) << result.error();
    } else {
        // This has to be an ASSERT: reading error() from an accepted result is undefined
        // behaviour, so the test must stop here first.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
    }
}

// The first rows pin the edges of u32: 4294967295 is 2^32 - 1 and passes, one more is refused as
// an invalid value, and so is -1. A wrong JSON type gives "invalid type" instead. An array or null
// in place of the argument object counts as a missing key, so arguments are never matched by
// position.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentReaders,
    ::testing::Values(
        ReaderCase{R"({"timeLeft":4294967295,"isRunning":true})", ""},
        ReaderCase{R"({"timeLeft":0,"isRunning":false,"extra":[1,2]})", ""},
        ReaderCase{R"({"timeLeft":4294967296,"isRunning":true})",
                   "invalid args `timeLeft` for command `send_time_update`: invalid value: integer "
                   "`4294967296`, expected u32"},
        ReaderCase{R"({"timeLeft":-1,"isRunning":true})",
                   "invalid args `timeLeft` for command `send_time_update`: invalid value: integer "
                   "`-1`, expected u32"},
        ReaderCase{R"({"timeLeft":1.5,"isRunning":true})",
                   "invalid args `timeLeft` for command `send_time_update`: invalid type: floating "
                   "point `1.5`, expected u32"},
        ReaderCase{R"({"timeLeft":1e3,"isRunning":true})",
                   "invalid args `timeLeft` for command `send_time_update`: invalid type: floating "
                   "point `1000`, expected u32"},
        ReaderCase{R"({"timeLeft":"25","isRunning":true})",
                   "invalid args `timeLeft` for command `send_time_update`: invalid type: string "
                   "\"25\", expected u32"},
        ReaderCase{R"({"timeLeft":null,"isRunning":true})",
                   "invalid args `timeLeft` for command `send_time_update`: invalid type: null, "
                   "expected u32"},
        ReaderCase{R"({"timeLeft":10,"isRunning":"true"})",
                   "invalid args `isRunning` for command `send_time_update`: invalid type: string "
                   "\"true\", expected a boolean"},
        ReaderCase{R"({"timeLeft":10,"isRunning":1})",
                   "invalid args `isRunning` for command `send_time_update`: invalid type: integer "
                   "`1`, expected a boolean"},
        ReaderCase{R"({"isRunning":true})",
                   "invalid args `timeLeft` for command `send_time_update`: command "
                   "send_time_update missing required key timeLeft"},
        // The first failing argument decides, even when a later one fails too.
        ReaderCase{R"({"timeLeft":-5})",
                   "invalid args `timeLeft` for command `send_time_update`: invalid value: integer "
                   "`-5`, expected u32"},
        ReaderCase{R"([1500,true])",
                   "invalid args `timeLeft` for command `send_time_update`: command "
                   "send_time_update missing required key timeLeft"},
        ReaderCase{R"(null)",
                   "invalid args `timeLeft` for command `send_time_update`: command "
                   "send_time_update missing required key timeLeft"}));

TEST(ArgumentReaders, TextIsTakenUnchangedAndOnlyFromStrings) {
    const auto call = [](const char* args) {
        return vexil::read_arg<std::string>(call_with(Json::parse(args)), "greet", "name");
    };
    // The explicit length keeps the embedded NUL, where a plain literal would end: 2 spaces, 6
    // bytes for the two Chinese characters, a space, 3 for <b>, the NUL and the last space make
    // 14.
    EXPECT_EQ(call(R"({"name":"  番茄 <b>\u0000 "})").value(), std::string("  番茄 <b>\0 ", 14));
    EXPECT_EQ(call(R"({"name":false})").error(),
              "invalid args `name` for command `greet`: invalid type: boolean `false`, expected a "
              "string");
    EXPECT_EQ(call(R"({"name":{}})").error(),
              "invalid args `name` for command `greet`: invalid type: map, expected a string");
}

TEST(ArgumentReaders, BytesPayloadIsRefused) {
    // A bytes body has no keys at all, and the expected text differs from that of a missing key so
    // that the caller can tell the two apart.
    const auto result = read_time_update(call_with(vexil::Bytes{1, 2, 3}));
    EXPECT_EQ(result.error(),
              "invalid args `timeLeft` for command `send_time_update`: command send_time_update "
              "expected a value for key timeLeft but the IPC call used a bytes payload");
}

TEST(CommandTable, GreetAnswersWithTheNameUnchanged) {
    TestApp app;
    const auto answer = app.invoke("main", "greet", {{"name", "番茄 \"Kestrel\""}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_NE(answer["value"].get<std::string>().find("番茄 \"Kestrel\""), std::string::npos);

    // An empty object reaches the command and fails in its argument reader, so the answer carries
    // the reader's text rather than "not found".
    const auto missing = app.invoke("可拖动番茄钟", "greet", Json::object());
    EXPECT_EQ(missing["ok"], false);
    EXPECT_EQ(missing["error"],
              "invalid args `name` for command `greet`: command greet missing required key name");
}

TEST(CommandTable, UnknownNamesAreAnsweredNotFoundWithTheNameAsCalled) {
    TestApp app;
    // Names must match exactly: case, surrounding spaces, prefixes and longer words all miss. The
    // last two lack the colon of "plugin:", so they are looked up as ordinary commands. The empty
    // name leaves two spaces in a row in the expected text.
    for (const char* name : {"Greet", "greet ", " greet", "gree", "greetings", "",
                             "OPEN_POMODORO_WINDOW", "plugin", "plugin_event|listen"}) {
        const auto answer = app.invoke("纯倒计时", name, {{"name", "x"}});
        EXPECT_EQ(answer["ok"], false) << name;
        EXPECT_EQ(answer["error"], fmt::format("Command {} not found", name));
    }
}

TEST(CommandTable, AsyncCommandsRunOnTheWorkerPoolAndGreetOnTheCallingThread) {
    // The ids are atomic because handlers store them on their own threads while the test thread
    // reads them. Both start as the default id, which belongs to no running thread.
    std::atomic<std::thread::id> async_thread{};
    std::atomic<std::thread::id> greet_thread{};
    // A command fills either its second member, run on the loop, or its third, run elsewhere, and
    // leaves the other empty. The table is declared before the app because the app's handler
    // refers to it and must not outlive it.
    const CommandTable table({
        Command{"greet",
                [&](vexil::Invoke& call) {
                    greet_thread = std::this_thread::get_id();
                    greet(call);
                },
                {}},
        Command{"send_time_update",
                {},
                [&](const vexil::Invoke& call) {
                    async_thread = std::this_thread::get_id();
                    return read_time_update(call);
                }},
    });
    TestApp app([&](vexil::Invoke& call) { return table.handle(call); });
    std::thread::id loop_thread;
    std::promise<void> probed;
    // A task posted to the loop is the way to learn the loop's thread id. Waiting on the promise
    // also orders the write to loop_thread before the reads below.
    app.backend().post([&] {
        loop_thread = std::this_thread::get_id();
        probed.set_value();
    });
    probed.get_future().wait();

    EXPECT_EQ(app.invoke("main", "greet", {{"name", "a"}})["ok"], true);
    EXPECT_EQ(greet_thread.load(), loop_thread);

    // An async command that returns void answers with a null value.
    EXPECT_EQ(
        app.invoke("main", "send_time_update", {{"timeLeft", 5}, {"isRunning", true}})["value"],
        nullptr);
    EXPECT_NE(async_thread.load(), loop_thread);
    // Without this check the line above would also pass if the handler had never run, since the
    // default id differs from the loop's too.
    EXPECT_NE(async_thread.load(), std::thread::id{});

    // An error returned on the other thread must come back as the rejected answer. Here the string
    // "5" is refused where a number is needed.
    const auto refused =
        app.invoke("main", "send_time_update", {{"timeLeft", "5"}, {"isRunning", true}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_NE(refused["error"].get<std::string>().find("`timeLeft` for command `send_time_update`"),
              std::string::npos);
}

TEST(CommandTable, EveryCallIsAnsweredExactlyOnce) {
    const CommandTable table({
        Command{"greet", greet, {}},
        Command{"send_time_update", {}, read_time_update},
    });
    TestApp app([&](vexil::Invoke& call) { return table.handle(call); });
    constexpr int kCalls = 300;
    const char* names[] = {"greet", "send_time_update", "missing"};
    for (int id = 1; id <= kCalls; ++id) {
        // The remainder spreads 300 calls evenly, 100 per name: id 1 is send_time_update, id 2 is
        // missing and id 3 is greet. One argument object serves them all, as each reader picks out
        // its own keys.
        const Json msg = {{"type", "invoke"},
                          {"id", id},
                          {"cmd", names[id % 3]},
                          {"args", {{"name", "n"}, {"timeLeft", id}, {"isRunning", id % 2 == 0}}}};
        app.backend().page_post("main", msg.dump());  // fire and forget, as a page may
    }
    // Call 300 is a greet and runs on the loop, so its answer does not prove that async calls such
    // as 298 have finished. The pause below covers them as well.
    ASSERT_TRUE(app.page("main").answer(kCalls).has_value());
    // Give stragglers a moment to show a second answer, if one were ever sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::map<std::int64_t, int> answers;
    for (const auto& m : app.page("main").messages()) {
        if (m["type"] == "answer") ++answers[m["id"].get<std::int64_t>()];
    }
    // Both checks are needed. The number of distinct ids shows that no call went unanswered, and
    // the count per id shows that none was answered twice.
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kCalls));
    for (const auto& [id, count] : answers) EXPECT_EQ(count, 1) << "call " << id;
}

TEST(CommandTable, TheApplicationTableHoldsOnlyCommandsWithBodies) {
    const auto commands = app_commands().commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front().name, "greet");
    // An entry with neither handler could be found by name but would have nothing to run.
    for (const auto& c : commands) EXPECT_TRUE(c.sync || c.async) << c.name;
}

TEST(Responder, ADroppedCallIsStillAnsweredOnce) {
    std::vector<std::pair<bool, Json>> answers;
    {
        // The responder leaves its scope without resolve or reject, so its destructor must send
        // the answer, with ok false.
        vexil::Responder r([&](bool ok, Json v) { answers.emplace_back(ok, std::move(v)); });
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].first);
    vexil::Responder twice([&](bool ok, Json v) { answers.emplace_back(ok, std::move(v)); });
    twice.resolve(1);
    // The first answer wins: resolve brings the total from 1 to 2, and the late reject must leave
    // it there.
    twice.reject("late");
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].first);
}

// Work still queued when the loop ends is dropped; a responder it held answers the call then,
// which posts once more. That post must be refused, not wait for the loop's own lock.
TEST(Responder, WorkDroppedAtTheLoopsEndStillAnswersWithoutBlocking) {
    TestApp app;
    auto& backend = app.backend();
    // The promise is shared because a lambda holding a move-only promise could not be copied, and
    // because the responder's callback may run after the outer task is gone.
    auto answered = std::make_shared<std::promise<bool>>();
    auto done = answered->get_future();
    // Queuing the work and quitting inside one loop task leaves no gap in which the loop could run
    // the queued work first.
    backend.post([&backend, answered] {
        auto responder = std::make_shared<vexil::Responder>(
            [&backend, answered](bool, Json) { answered->set_value(backend.post([] {})); });
        // Once the outer task returns, the queued lambda holds the last reference to the
        // responder, so dropping that lambda destroys the responder and triggers its answer.
        backend.post([responder] { responder->resolve(nullptr); });
        backend.quit(0);  // the task above never runs
    });
    // The bounded wait records a blocked post as a failure, where get() alone would wait without
    // limit.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The value is what post returned from inside the answer callback: false means the ended loop
    // refused the task.
    EXPECT_FALSE(done.get());
    EXPECT_EQ(app.exit_code(), 0);
}

}  // namespace
}  // namespace kestrel
