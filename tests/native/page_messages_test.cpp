#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>
#include <vexil/log.hpp>

#include "core/ipc_message.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using testing::TestApp;
using vexil::Json;

// Records what the shell logs while a test runs.
class LogRecords {
  public:
    LogRecords() {
        vexil::set_log_sink([this](const vexil::LogRecord& r) {
            const std::lock_guard lock(mutex_);
            messages_.push_back(r.message);
        });
    }
    ~LogRecords() { vexil::set_log_sink({}); }
    LogRecords(const LogRecords&) = delete;
    LogRecords& operator=(const LogRecords&) = delete;

    std::vector<std::string> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// Everything the page received that answers call `id`.
std::vector<Json> answers_to(TestApp& app, const Json& id) {
    std::vector<Json> found;
    for (const auto& m : app.page("main").messages()) {
        if (m["type"] == "answer" && m["id"] == id) found.push_back(m);
    }
    return found;
}

std::size_t answer_count(TestApp& app) {
    std::size_t n = 0;
    for (const auto& m : app.page("main").messages()) n += m["type"] == "answer" ? 1 : 0;
    return n;
}

// Messages are served in order and answers travel through the loop in order: once this call is
// answered, every answer to what was posted before it has arrived too.
void settle(TestApp& app) {
    ASSERT_EQ(app.invoke("main", "greet", {{"name", "settle"}})["ok"], true);
}

struct BadMessage {
    const char* what;
    std::string text;
    Json id;               // answered under this id; null: cannot be answered
    std::string expected;  // in the answer's error text, or else in the log record
};

class PageMessages : public ::testing::TestWithParam<BadMessage> {};

TEST_P(PageMessages, AreAnsweredWhenTheCallNumberCanBeReadAndLoggedOtherwise) {
    const auto& row = GetParam();
    LogRecords log;
    TestApp app;
    app.backend().page_post("main", row.text);
    settle(app);
    if (!row.id.is_null()) {
        const auto answers = answers_to(app, row.id);
        ASSERT_EQ(answers.size(), 1u) << row.what;
        EXPECT_EQ(answers[0]["ok"], false) << row.what;
        EXPECT_NE(answers[0]["error"].get<std::string>().find(row.expected), std::string::npos)
            << row.what << ": " << answers[0].dump();
        return;
    }
    EXPECT_EQ(answer_count(app), 1u) << row.what << ": only the settling call is answered";
    const auto records = log.messages();
    const bool logged = std::ranges::any_of(records, [&](const std::string& m) {
        return m.starts_with("ignored a message from main: ") &&
               m.find(row.expected) != std::string::npos;
    });
    EXPECT_TRUE(logged) << row.what << "; logged: " << ::testing::PrintToString(records);
}

const std::string kCall = R"({"type":"invoke","id":)";

INSTANTIATE_TEST_SUITE_P(
    Table, PageMessages,
    ::testing::Values(BadMessage{"escaped lone surrogate after the id",
                                 kCall + R"(41,"cmd":"greet","args":{"name":"\ud83d"}})", 41,
                                 "not valid JSON: parse error"},
                      BadMessage{"text cut short after the id",
                                 kCall + R"(42,"cmd":"greet","args":{"na)", 42, "not valid JSON"},
                      BadMessage{"id as a string",
                                 R"({"type":"invoke","id":"43","cmd":"greet","args":{}})", "43",
                                 R"(the call number "43" is not an integer)"},
                      BadMessage{"fractional id", kCall + R"(44.5,"cmd":"greet","args":{}})", 44.5,
                                 "the call number 44.5 is not an integer"},
                      BadMessage{"another message type", R"({"type":"answer","id":45})", 45,
                                 "not an invoke message"},
                      BadMessage{"no id", R"({"type":"invoke","cmd":"greet"})", nullptr,
                                 R"(invoke without an id; dropped 31 bytes of type "invoke": )"
                                 R"("{\"type\":\"invoke\",\"cmd\":\"greet\"}")"},
                      BadMessage{"id of no usable kind", kCall + R"(true,"cmd":"greet"})", nullptr,
                                 "invoke without an id"},
                      BadMessage{"not an object", "[1,2]", nullptr,
                                 R"(not a JSON object; dropped 5 bytes: "[1,2]")"},
                      BadMessage{"lone surrogate before the id", R"({"cmd":"\udc00","id":46})",
                                 nullptr, "not valid JSON: parse error"},
                      BadMessage{"long garbage, shown cut short", std::string(500, '#'), nullptr,
                                 "dropped 500 bytes: \"" + std::string(120, '#') + "\"…"}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(PageMessages, OversizedMessagesAreRefusedUnparsed) {
    LogRecords log;
    TestApp app;
    const std::string filler(vexil::ipc::kMaxMessageBytes, 'a');
    // Unparsed: the rest of the text is not even JSON.
    app.backend().page_post("main", kCall + "47," + filler);
    // The call number is looked for only near the start.
    const std::string late = R"({"type":"invoke","args":")" + filler + R"(","id":48})";
    app.backend().page_post("main", late);
    settle(app);

    const auto refused = answers_to(app, 47);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["error"], "the message is larger than 64 MiB");
    EXPECT_EQ(answer_count(app), 2u);
    const auto records = log.messages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].starts_with(
        "ignored a message from main: the message is larger than 64 MiB; dropped " +
        std::to_string(late.size()) + " bytes of type \"invoke\": \"{\\\"type"))
        << records[0].substr(0, 200);
}

// A page that loads a new document has registered no listener yet: events go to none of the old
// document's. Answers to either document's calls are delivered; the page's client, whose numbers
// no other document shares, drops those it did not ask for.
TEST(PageReload, TheListenersOfTheDocumentBeforeAreForgotten) {
    std::mutex mutex;
    std::vector<vexil::Responder> held;
    TestApp app([&](vexil::Invoke& call) {
        if (call.cmd != "hold") return command_handler(call);
        const std::lock_guard lock(mutex);
        held.push_back(std::move(call.responder));
        return true;
    });
    const auto hold = [&](int id) {
        app.backend().page_post("main",
                                Json{{"type", "invoke"}, {"id", id}, {"cmd", "hold"}}.dump());
    };
    ASSERT_EQ(app.listen("main", "tick")["ok"], true);
    hold(1);
    app.backend().reload("main");
    hold(1);  // the new document's first call
    settle(app);
    const std::lock_guard lock(mutex);
    ASSERT_EQ(held.size(), 2u);

    held[0].resolve("for the old document");
    app.handle().emit("tick", 1);
    held[1].resolve("for the new document");
    settle(app);

    const auto answers = answers_to(app, 1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]["value"], "for the new document");
    EXPECT_TRUE(app.page("main").events("tick").empty());
}

}  // namespace
}  // namespace kestrel
