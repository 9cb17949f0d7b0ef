/*
 * Drives the built-in event, window and app commands through a TestApp, posting calls as its pages
 * would. A plugin command must first be permitted for the calling page and its origin, and only
 * then is it looked up and run. The tests read the results from three places: the answer to the
 * call, the messages a page received, and the operations recorded by the headless backend. Events
 * arrive separately from answers, so the tests call settle before they inspect deliveries.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "test_app.hpp"

namespace kestrel {
namespace {

using testing::TestApp;
using vexil::Json;

// These are window labels, not titles, and permissions depend on them: the floating page may
// listen to events and drag its window, the pure one may not listen, and the ring one may not
// drag.
constexpr const char* kFloating = "可拖动番茄钟";
constexpr const char* kPure = "纯倒计时";
constexpr const char* kRing = "番茄任务倒计时";

// A page's messages mix answers with events. This keeps the events alone, in order of arrival, so
// tests can index them by emit.
std::vector<Json> events_in(TestApp& app, const std::string& label) {
    std::vector<Json> events;
    for (const auto& m : app.page(label).messages()) {
        if (m["type"] == "event") events.push_back(m);
    }
    return events;
}

// Native code delivers through the event loop; an answer sent after an emit arrives after it.
void settle(TestApp& app) { app.invoke("main", "greet", {{"name", "settle"}}); }

// Two pages listen for "tick" under different handler numbers, and main also listens for "other".
// Two ticks are sent, so each listening page must hold exactly two events, and handler 4 must add
// none to main's.
TEST(EventModule, GrantedPagesListenAndEveryListenerOfTheNameReceivesEachEmit) {
    TestApp app;
    EXPECT_EQ(
        app.invoke(kFloating, "plugin:event|listen", {{"event", "tick"}, {"handler", 7}})["ok"],
        true);
    EXPECT_EQ(app.invoke("main", "plugin:event|listen", {{"event", "tick"}, {"handler", 3}})["ok"],
              true);
    EXPECT_EQ(app.invoke("main", "plugin:event|listen", {{"event", "other"}, {"handler", 4}})["ok"],
              true);

    // The refused listen must also leave no registration behind, which the empty event list at the
    // end of the test confirms.
    const auto refused =
        app.invoke(kPure, "plugin:event|listen", {{"event", "tick"}, {"handler", 1}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["error"], "Command plugin:event|listen not allowed by ACL");
    // The same page's native command is not checked.
    const auto greet = app.invoke(kPure, "greet", {{"name", "倒计时"}});
    EXPECT_EQ(greet["ok"], true) << greet.dump();

    EXPECT_EQ(app.invoke("main", "plugin:event|emit",
                         {{"event", "tick"}, {"payload", {{"timeLeft", 5}}}})["ok"],
              true);
    // emit_to reaches every listener of the name too.
    EXPECT_EQ(app.invoke(kFloating, "plugin:event|emit_to",
                         {{"target", "main"}, {"event", "tick"}, {"payload", 6}})["ok"],
              true);
    settle(app);

    const auto floating = events_in(app, kFloating);
    ASSERT_EQ(floating.size(), 2u);
    // The whole object is compared, so an extra or missing field fails too. The listener field
    // carries back the handler number the page registered, here 7.
    EXPECT_EQ(floating[0], (Json{{"type", "event"},
                                 {"listener", 7},
                                 {"event", "tick"},
                                 {"payload", {{"timeLeft", 5}}}}));
    // This event was addressed to main and sent by the floating page itself, yet it is delivered
    // here as well.
    EXPECT_EQ(floating[1]["payload"], 6);
    const auto main = events_in(app, "main");
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0]["listener"], 3);
    EXPECT_TRUE(events_in(app, kPure).empty());
}

TEST(EventModule, UnlistenStopsDelivery) {
    TestApp app;
    app.invoke(kFloating, "plugin:event|listen", {{"event", "update-time"}, {"handler", 9}});
    // The eventId is the handler number given to listen, 9 in both calls.
    EXPECT_EQ(app.invoke(kFloating, "plugin:event|unlisten",
                         {{"event", "update-time"}, {"eventId", 9}})["ok"],
              true);
    app.invoke("main", "plugin:event|emit", {{"event", "update-time"}, {"payload", 1}});
    // Without this wait the empty list could merely mean that the event had not arrived yet.
    settle(app);
    EXPECT_TRUE(events_in(app, kFloating).empty());
}

// Copying or writing out a value recurses per level, so a page's deeply nested arguments are
// refused with an answer instead of overflowing the event loop's stack; ordinary nesting passes.
TEST(EventModule, DeeplyNestedArgumentsAreRefusedAndTheShellGoesOn) {
    TestApp app;
    app.invoke("main", "plugin:event|listen", {{"event", "tick"}, {"handler", 3}});
    const auto emit_nested = [&](int id, int depth) {
        // The payload is built as text, since a JSON value this deep would itself recurse when
        // written out. Depth 2 gives [[]]. The doubled braces in the format string come out as
        // single ones.
        const std::string payload = std::string(depth, '[') + std::string(depth, ']');
        app.backend().page_post(
            "main", fmt::format(R"({{"type":"invoke","id":{},"cmd":"plugin:event|emit",)"
                                R"("args":{{"event":"tick","payload":{}}}}})",
                                id, payload));
        // The answer is looked up by the id in the raw message, so each call here needs an id of
        // its own.
        return app.page("main").answer(id).value_or(Json{{"timeout", true}});
    };
    const auto refused = emit_nested(9001, 200000);
    EXPECT_EQ(refused["ok"], false) << refused.dump();
    EXPECT_EQ(refused["error"],
              "the arguments of plugin:event|emit are nested deeper than 512 levels");
    // Success after the refusal shows that the loop is still running, and 100 levels stay well
    // under the limit of 512.
    EXPECT_EQ(emit_nested(9002, 100)["ok"], true);
    settle(app);
    const auto events = events_in(app, "main");
    // Exactly one event means the refused emit delivered nothing and the accepted one arrived.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0]["payload"].is_array());
}

TEST(WindowModule, HideShowAndDragActOnTheCallingPagesOwnWindow) {
    TestApp app;
    // The page names its own label; another label changes nothing about the target.
    for (const auto& cmd : {"show", "start_dragging", "hide"}) {
        const auto answer =
            app.invoke(kFloating, fmt::format("plugin:window|{}", cmd), {{"label", "main"}});
        // The id is copied from the answer because invoke chooses it. The other fields must match
        // exactly, with null as the value of an operation that returns nothing.
        EXPECT_EQ(
            answer,
            (Json{{"type", "answer"}, {"id", answer["id"]}, {"ok", true}, {"value", nullptr}}));
    }
    // Naming its own label does not help the ring page: permission depends on which page calls,
    // not on the label argument.
    const auto refused = app.invoke(kRing, "plugin:window|start_dragging", {{"label", kRing}});
    EXPECT_EQ(refused["error"], "Command plugin:window|start_dragging not allowed by ACL");
    EXPECT_EQ(app.invoke("main", "plugin:window|minimize", Json::object())["error"],
              "Command plugin:window|minimize not allowed by ACL");
    settle(app);

    std::vector<std::string> ops;
    for (const auto& op : app.backend().ops()) {
        // Creating the app's windows is recorded too, so those entries are dropped to leave what
        // the calls caused.
        if (!op.ends_with(": create")) ops.push_back(op);
    }
    // The exact list shows three things: the order of the calls, that "main" in the arguments did
    // not redirect them, and that the two refused calls reached no window.
    EXPECT_EQ(ops, (std::vector<std::string>{"可拖动番茄钟: show", "可拖动番茄钟: start_dragging",
                                             "可拖动番茄钟: hide"}));
}

TEST(WindowModule, ReadingOperationsDescribeTheCallingWindow) {
    TestApp app;
    const auto value = [&](const char* label, const char* cmd) {
        const auto answer = app.invoke(label, fmt::format("plugin:window|{}", cmd), Json::object());
        EXPECT_EQ(answer["ok"], true) << cmd << ": " << answer.dump();
        return answer["value"];
    };
    // The title differs from the label used to call, so an implementation that returned the label
    // would fail here.
    EXPECT_EQ(value(kFloating, "title"), "番茄时钟");
    EXPECT_EQ(value(kFloating, "is_visible"), false);
    EXPECT_EQ(value(kFloating, "is_resizable"), false);
    EXPECT_EQ(value(kFloating, "is_decorated"), false);
    EXPECT_EQ(value(kFloating, "is_always_on_top"), true);
    EXPECT_EQ(value(kFloating, "inner_size"), (Json{{"width", 150}, {"height", 150}}));
    EXPECT_EQ(value(kFloating, "outer_position"), (Json{{"x", 100}, {"y", 100}}));
    EXPECT_EQ(value(kFloating, "scale_factor"), 1.0);
    EXPECT_EQ(value(kFloating, "current_monitor")["size"],
              (Json{{"width", 1920}, {"height", 1080}}));
    EXPECT_EQ(value("main", "title"), "青隼台 (KestrelPad)");
    EXPECT_EQ(value("main", "is_visible"), true);
    EXPECT_EQ(value("main", "is_resizable"), true);
    EXPECT_EQ(value("main", "get_all_windows"),
              (Json{"main", "番茄任务倒计时", "纯倒计时", "番茄计时", "自动计时", "可拖动番茄钟"}));

    // The same window reported false above, so this shows that is_visible follows the window's
    // current state rather than its configuration.
    app.invoke(kFloating, "plugin:window|show", Json::object());
    EXPECT_EQ(value(kFloating, "is_visible"), true);

    // A window may be on no monitor, in which case the answer still succeeds and its value is
    // null.
    app.backend().set_monitor(kFloating, std::nullopt);
    EXPECT_EQ(value(kFloating, "current_monitor"), nullptr);
}

TEST(AppModule, AnswersTheApplicationsIdentity) {
    TestApp app;
    EXPECT_EQ(app.invoke("main", "plugin:app|version", Json::object())["value"], "1.0.0");
    EXPECT_EQ(app.invoke("main", "plugin:app|name", Json::object())["value"], "青隼台");
    EXPECT_EQ(app.invoke(kFloating, "plugin:app|identifier", Json::object())["value"],
              "com.kestrel-pad.app");
    EXPECT_EQ(app.invoke(kPure, "plugin:app|version", Json::object())["error"],
              "Command plugin:app|version not allowed by ACL");
}

TEST(CoreModules, AGrantedCommandTheShellDoesNotOfferIsNotFound) {
    TestApp app;
    // These fail with "not found", while minimize from the same page is refused by the ACL. The
    // difference shows that they pass the permission check and fail only at the lookup.
    for (const char* name : {"plugin:window|theme", "plugin:window|internal_toggle_maximize",
                             "plugin:app|vexil_version", "plugin:menu|new", "plugin:tray|new"}) {
        EXPECT_EQ(app.invoke("main", name, Json::object())["error"],
                  fmt::format("Command {} not found", name));
    }
}

TEST(CoreModules, PagesFromAnotherOriginReachNoPluginCommand) {
    TestApp app;
    const auto call = [&](std::int64_t id, const char* cmd, const char* uri) {
        const Json msg = {{"type", "invoke"}, {"id", id}, {"cmd", cmd}, {"args", {{"name", "x"}}}};
        // The third argument sets the address the message claims to come from, so one page can
        // stand in for several origins.
        app.backend().page_post("main", msg.dump(), uri);
        return app.page("main").answer(id).value_or(Json{{"timeout", true}});
    };
    EXPECT_EQ(call(1001, "plugin:app|version", "https://evil.example/index.html")["error"],
              "Command plugin:app|version not allowed by ACL");
    EXPECT_EQ(call(1002, "plugin:app|version", "vexil://localhost.evil.example/index.html")["ok"],
              false);
    // The origin rule covers plugin commands. The application's own greet is answered even for a
    // foreign address.
    EXPECT_EQ(call(1003, "greet", "https://evil.example/index.html")["ok"], true);
    // The same command succeeds from the application's origin, so the refusals above come from the
    // address and not from the command or its arguments.
    EXPECT_EQ(call(1004, "plugin:app|version", "vexil://localhost/index.html")["value"], "1.0.0");
}

}  // namespace
}  // namespace kestrel
