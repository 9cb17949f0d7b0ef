/*
 * Tests the dialog plug-in against a scripted service that records each dialog and keeps it open
 * until the test closes it. Most tests send a command from a page, wait until the service has
 * shown the dialog, close it with a choice and compare the answer the page gets. Waiting comes
 * before looking at or closing a dialog, because the call is handled while the test goes on. Other
 * tests expect a refusal and check that nothing was shown.
 */
#include <gtest/gtest.h>

#include <vexil/dialogs.hpp>
#include <vexil/plugins.hpp>

#include "plugin_app.hpp"
#include "plugins/scripts/page_scripts.hpp"

namespace {

using kestrel::testing::PluginApp;
using vexil::Json;

const std::string kMain = "main";
const std::string kPomodoro = "番茄任务倒计时";

struct DialogApp {
    DialogApp() : app(plugins(dialogs)) {}
    static std::vector<std::unique_ptr<vexil::Plugin>> plugins(
        const std::shared_ptr<vexil::ScriptedDialogService>& d) {
        // Filled with push_back because an initializer list would have to copy its elements, and a
        // unique_ptr cannot be copied.
        std::vector<std::unique_ptr<vexil::Plugin>> list;
        list.push_back(vexil::plugins::dialog(d));
        return list;
    }
    // Must stay declared before app: members are initialized in the order of declaration, and the
    // constructor hands this pointer to the plug-in while it makes app. The test and the plug-in
    // thus share one service.
    std::shared_ptr<vexil::ScriptedDialogService> dialogs =
        std::make_shared<vexil::ScriptedDialogService>();
    PluginApp app;
};

Json ok(Json value) { return {{"type", "answer"}, {"ok", true}, {"value", std::move(value)}}; }
Json refused(const std::string& text) {
    return {{"type", "answer"}, {"ok", false}, {"error", text}};
}
// Works on its own copy. The id belongs to the single call, so it is removed before an answer is
// compared as a whole.
Json without_id(Json answer) {
    answer.erase("id");
    return answer;
}

TEST(DialogPlugin, AMessageIsAnsweredWhenClosedWhileTheLoopAndOtherDialogsGoOn) {
    DialogApp t;
    // Posted rather than invoked, because the answer comes only once the dialog is closed, and the
    // test has to go on until then to close it.
    const auto first =
        t.app.post(kMain, "plugin:dialog|message",
                   {{"title", "提示"}, {"message", "任务\"写报告\"的番茄时间完成！"}});
    ASSERT_TRUE(t.dialogs->wait_shown(1));
    // The call names neither kind nor buttons, so this also fixes the defaults, Info and Ok.
    EXPECT_EQ(t.dialogs->shown()[0],
              (vexil::MessageDialog{"提示", "任务\"写报告\"的番茄时间完成！",
                                    vexil::MessageKind::Info, vexil::MessageButtons::Ok}));

    // While it is open, the page's other calls are answered and a second dialog opens beside it.
    EXPECT_EQ(without_id(t.app.invoke(kMain, "greet", {{"name", "x"}}))["ok"], true);
    const auto second = t.app.post(kMain, "plugin:dialog|message",
                                   {{"title", "帮助"},
                                    {"message", "<b>not markup</b> & 100%s"},
                                    {"kind", "warning"},
                                    {"buttons", "YesNo"}});
    ASSERT_TRUE(t.dialogs->wait_shown(2));
    EXPECT_EQ(t.dialogs->open_count(), 2u);
    // The second dialog has opened, yet the first call still has no answer; 100 ms is how long the
    // test looks for a wrong one.
    EXPECT_FALSE(t.app.page(kMain).answer(first, std::chrono::milliseconds(100)).has_value());

    ASSERT_TRUE(t.dialogs->close_oldest(vexil::DialogChoice::Ok));
    EXPECT_EQ(without_id(*t.app.page(kMain).answer(first)), ok("Ok"));
    // Closing the oldest dialog answers only the call that opened it. The second call stays open
    // until its own dialog is closed with No.
    EXPECT_FALSE(t.app.page(kMain).answer(second, std::chrono::milliseconds(100)).has_value());
    ASSERT_TRUE(t.dialogs->close_oldest(vexil::DialogChoice::No));
    EXPECT_EQ(without_id(*t.app.page(kMain).answer(second)), ok("No"));
    // The markup and the %s must arrive unchanged, neither interpreted nor escaped on the way to
    // the service.
    EXPECT_EQ(t.dialogs->shown()[1].message, "<b>not markup</b> & 100%s");
    EXPECT_EQ(t.dialogs->shown()[1].kind, vexil::MessageKind::Warning);
}

TEST(DialogPlugin, AMessageWithoutATitleCarriesTheProductName) {
    DialogApp t;
    t.app.post(kMain, "plugin:dialog|message", {{"message", "42"}});
    ASSERT_TRUE(t.dialogs->wait_shown(1));
    EXPECT_EQ(t.dialogs->shown()[0].title, "青隼台");
}

struct BadArgs {
    Json args;
    std::string error;
};

class DialogPluginArgs : public testing::TestWithParam<BadArgs> {};

TEST_P(DialogPluginArgs, AreRefusedWithoutShowingAnything) {
    DialogApp t;
    EXPECT_EQ(without_id(t.app.invoke(kMain, "plugin:dialog|message", GetParam().args)),
              refused(GetParam().error));
    EXPECT_TRUE(t.dialogs->shown().empty());
}

// Each row has one fault. The rows with an unknown kind or buttons carry a valid message, so the
// error has to name the other key.
INSTANTIATE_TEST_SUITE_P(
    Rows, DialogPluginArgs,
    testing::Values(BadArgs{{{"title", "t"}},
                            "invalid args `message` for command `plugin:dialog|message`: command "
                            "plugin:dialog|message "
                            "missing required key message"},
                    BadArgs{{{"message", 3}},
                            "invalid args `message` for command `plugin:dialog|message`: invalid "
                            "type: integer `3`, expected a "
                            "string"},
                    BadArgs{{{"message", "m"}, {"kind", "loud"}},
                            "invalid args `kind` for command `plugin:dialog|message`: unknown "
                            "variant `loud`, expected one of "
                            "`info`, `warning`, `error`"},
                    BadArgs{{{"message", "m"}, {"buttons", "Maybe"}},
                            "invalid args `buttons` for command `plugin:dialog|message`: unknown "
                            "variant `Maybe`, expected one "
                            "of `Ok`, `OkCancel`, `YesNo`"}));

TEST(DialogPlugin, ConfirmAnswersTrueOnlyForOk) {
    // The permission set refuses confirm in every window, so the plug-in is called directly.
    DialogApp t;
    // A second plug-in object on the same service, so the dialogs it opens can be closed through
    // t.dialogs.
    auto plugin = vexil::plugins::dialog(t.dialogs);
    ASSERT_TRUE(plugin->initialize(t.app.handle()).has_value());
    const auto confirm = [&](vexil::DialogChoice choice) {
        std::promise<Json> answered;
        vexil::Invoke call{"confirm",
                           Json{{"message", "删除？"}},
                           kMain,
                           "",
                           t.app.handle(),
                           vexil::Responder([&](bool okay, Json v) {
                               // Captures the local promise by reference, so the answer has to
                               // arrive before confirm returns; the get() at its end waits for
                               // that.
                               answered.set_value({{"ok", okay}, {"v", v}});
                           })};
        // The service keeps closed dialogs in its list, so each call waits for one more than
        // before: the first for 1, the second for 2. Waiting for 1 again would succeed at once,
        // perhaps before the new dialog is open to be closed.
        const auto before = t.dialogs->shown().size();
        EXPECT_TRUE(plugin->handle(call));
        EXPECT_TRUE(t.dialogs->wait_shown(before + 1));
        EXPECT_TRUE(t.dialogs->close_oldest(choice));
        return answered.get_future().get();
    };
    EXPECT_EQ(confirm(vexil::DialogChoice::Ok), (Json{{"ok", true}, {"v", true}}));
    EXPECT_EQ(confirm(vexil::DialogChoice::Cancel), (Json{{"ok", true}, {"v", false}}));
    const auto shown = t.dialogs->shown().back();
    EXPECT_EQ(shown.buttons, vexil::MessageButtons::OkCancel);
    EXPECT_EQ(shown.message, "删除？");
}

TEST(DialogPlugin, ThePermissionSetDecidesWhoMayShowDialogs) {
    DialogApp t;
    // The same command is allowed from the main window in the tests above, so here the calling
    // window makes the difference. The confirm call below is refused even from main.
    EXPECT_EQ(
        without_id(t.app.invoke(kPomodoro, "plugin:dialog|message", {{"message", "任务完成"}})),
        refused("Command plugin:dialog|message not allowed by ACL"));
    EXPECT_EQ(without_id(t.app.invoke(kMain, "plugin:dialog|confirm", {{"message", "?"}})),
              refused("Command plugin:dialog|confirm not allowed by ACL"));
    EXPECT_TRUE(t.dialogs->shown().empty());
}

TEST(DialogPlugin, WithoutAServiceCallsFailInsteadOfHanging) {
    std::vector<std::unique_ptr<vexil::Plugin>> list;
    // With no service there is no dialog whose closing could bring the answer, so the plug-in has
    // to refuse the call itself.
    list.push_back(vexil::plugins::dialog(nullptr));
    PluginApp app(std::move(list));
    EXPECT_EQ(without_id(app.invoke(kMain, "plugin:dialog|message", {{"message", "m"}})),
              refused("message dialogs are not available"));
}

TEST(DialogPlugin, EveryPageGetsTheAlertAndConfirmReplacement) {
    DialogApp t;
    for (const auto& label : t.app.backend().labels()) {
        const auto script = t.app.backend().window(label)->init_script;
        // The whole replacement script has to appear unbroken in each window's start script,
        // whatever else stands around it.
        EXPECT_NE(script.find(vexil::page_scripts::dialog_replacements()), std::string::npos)
            << label;
    }
}

}  // namespace
