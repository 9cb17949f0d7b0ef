/*
 * Checks the permission tables that the program carries, the code that derives such tables from
 * capabilities and manifests, and the identifiers and glob patterns they are made of. The helpers
 * turn a capability into a table, or a table into text, and the tests compare these results. The
 * carried table is held against a fresh derivation and against a list written out by hand, so a
 * change of grants has to be made in both places. A table of cases then asks the carried one about
 * single calls, and the last tests feed small made-up grants to the derivation and the parsers.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ranges>
#include <span>
#include <utility>
#include <vexil/acl.hpp>

#include "config/permission_rows.hpp"
#include "config/permissions.hpp"

namespace kestrel {
namespace {

constexpr std::string_view kOrigin = "vexil://localhost";
constexpr const char* kMainPage = "vexil://localhost/index.html";

// Uses EXPECT because ASSERT can only leave a function that returns void. After a failed
// derivation the caller goes on with an empty table, so look at this failure first when several
// are reported.
vexil::Acl derive(std::span<const vexil::Capability> capabilities) {
    auto acl = vexil::resolve_acl(capabilities, config::permission_manifests());
    EXPECT_TRUE(acl.has_value()) << acl.error();
    return acl.value_or(vexil::Acl{});
}

// The span views the caller's capability without copying it, which is enough because it is needed
// only during the call.
vexil::Acl derive(const vexil::Capability& capability) { return derive({&capability, 1}); }

// Starts from the default capability so that its windows and page settings stay as they are, and
// replaces only the permissions. A malformed id makes value() throw, which fails the test at once.
// An empty list gives a capability that grants nothing, for tests that fill in their own ids.
vexil::Capability capability_granting(std::initializer_list<std::string_view> ids) {
    auto capability = config::default_capability().value();
    capability.permissions.clear();
    for (const auto id : ids)
        capability.permissions.push_back(vexil::PermissionId::parse(id).value());
    return capability;
}

// One line for each key with its number of entries, such as "plugin:dialog|message x3", so that a
// failed comparison shows which key differs.
std::string describe(const vexil::AllowedCommandTable& table) {
    std::string out;
    for (const auto& [key, entries] : table) out += fmt::format("{} x{}\n", key, entries.size());
    return out;
}

// The commands that the main window may call, by plug-in; the floating clock may call all but
// the store's.
constexpr std::pair<std::string_view, std::string_view> kGrantedCommands[] = {
    {"app", "bundle_type identifier name register_listener remove_listener version vexil_version"},
    {"autostart", "disable enable is_enabled"},
    {"dialog", "message"},
    {"event", "emit emit_to listen unlisten"},
    {"image", "from_bytes from_path new rgba size"},
    {"log", "log"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove "
     "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"resources", "close"},
    {"store", "read write"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"updater", "check download download_and_install install"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "available_monitors current_monitor cursor_position get_all_windows hide inner_position "
     "inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled "
     "is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized "
     "is_resizable is_visible monitor_from_point outer_position outer_size primary_monitor "
     "scale_factor show start_dragging theme title"},
};

// Spells the list out in the form that keys_of gives, so the row "event" starts with
// "plugin:event|emit". The two texts are compared whole, so rows and words must stand in the order
// in which the table is walked.
std::string granted_keys() {
    std::string out;
    for (const auto& [plugin, commands] : kGrantedCommands) {
        // Exactly one space must part two words: a doubled space would give an empty command and
        // the key "plugin:menu|". That is why a literal continued on the next line ends with a
        // space.
        for (const auto command : std::views::split(commands, ' ')) {
            out += fmt::format("plugin:{}|{}\n", plugin, std::string_view(command));
        }
    }
    return out;
}

// Leaves out the entry counts that describe adds, since the list written by hand names commands
// only.
std::string keys_of(const vexil::AllowedCommandTable& table) {
    std::string out;
    for (const auto& [key, entries] : table) out += key + "\n";
    return out;
}

// Fails when the capability or a manifest changes without the carried table, or the other way
// round.
TEST(PermissionTables, TheCarriedTableIsWhatTheCapabilityAndManifestsDerive) {
    const auto carried = config::permission_tables();
    ASSERT_TRUE(carried.has_value()) << carried.error();
    const auto derived = derive(config::capabilities().value());

    // Compared as text first because it names the differing key; the full comparison after it also
    // covers scopes, windows and pages but can only say that something differs.
    EXPECT_EQ(describe(carried->allowed), describe(derived.allowed));
    EXPECT_TRUE(*carried == derived) << "the tables differ beyond their keys and entry counts";

    EXPECT_EQ(keys_of(carried->allowed), granted_keys());
    // The number of words in the list above: 29 for window, 22 for menu, 11 for tray and 40 for
    // the rest. A new grant changes it along with the list.
    EXPECT_EQ(carried->allowed.size(), 102u);
    EXPECT_TRUE(carried->denied.empty());
    EXPECT_TRUE(carried->command_scopes.empty());
    EXPECT_TRUE(carried->global_scopes.empty());
    EXPECT_FALSE(carried->check_own_commands);
    for (const auto& [key, entries] : carried->allowed) {
        // A key gets one entry for each granted identifier that reaches it, so the count is above
        // one where several permissions of the capability allow the same command. Adding or
        // removing an overlapping permission changes these numbers even when the set of keys stays
        // the same.
        const std::size_t expected =
            key == "plugin:dialog|message" ? 3
            : key.starts_with("plugin:autostart|") || key == "plugin:log|log" ||
                    key == "plugin:updater|check" || key == "plugin:updater|install"
                ? 2
                : 1;
        EXPECT_EQ(entries.size(), expected) << key;
        for (const auto& entry : entries) {
            EXPECT_FALSE(entry.scope.has_value()) << key;
            EXPECT_TRUE(std::holds_alternative<vexil::LocalPages>(entry.context)) << key;
            EXPECT_TRUE(entry.webviews.empty()) << key;
            const bool main_only = key.starts_with("plugin:store|");
            // ASSERT, because the lines after it index into the windows. The order counts too: the
            // main window comes first, then the floating clock.
            ASSERT_EQ(entry.windows.size(), main_only ? 1u : 2u) << key;
            EXPECT_EQ(entry.windows[0].text(), "main");
            if (!main_only) {
                EXPECT_EQ(entry.windows[1].text(), "可拖动番茄钟");
            }
        }
    }
}

// Grants that the program's own table lacks: web view patterns, a remote page, a denied key.
TEST(PermissionTables, CarriedRowsBecomeTheSameTables) {
    constexpr std::string_view kWindows[] = {"main"};
    constexpr std::string_view kViews[] = {"panel-*"};
    // The first entry names a window and no page, which stands for local pages; the second names a
    // web view pattern and a remote page pattern.
    const config::CarriedEntry entries[] = {{kWindows, {}, std::nullopt},
                                            {{}, kViews, "https://*.example.com/*"}};
    // Rows refer to entries by their index, so one entry can serve several rows: entry 1 is used
    // by both allowed rows and by the denied one.
    constexpr std::size_t kBoth[] = {0, 1};
    constexpr std::size_t kRemote[] = {1};
    const config::CarriedRow allowed[] = {{"plugin:app|name", kBoth},
                                          {"plugin:app|version", kRemote}};
    const config::CarriedRow denied[] = {{"plugin:window|close", kRemote}};
    // The final true turns on the check of the program's own commands, as the expected table
    // shows.
    const auto acl = config::assemble({entries, allowed, denied, true});
    ASSERT_TRUE(acl.has_value()) << acl.error();

    const auto glob = [](std::string_view text) {
        return vexil::GlobPattern::compile(text).value();
    };
    // Built by hand, not through assemble, so that the comparison does not test the function
    // against itself.
    const vexil::AllowedCommandEntry local{std::nullopt, {glob("main")}, {}, vexil::LocalPages{}};
    const vexil::AllowedCommandEntry remote{
        std::nullopt, {}, {glob("panel-*")}, vexil::RemotePages{glob("https://*.example.com/*")}};
    const vexil::Acl expected{
        .allowed = {{"plugin:app|name", {local, remote}}, {"plugin:app|version", {remote}}},
        .denied = {{"plugin:window|close", {remote}}},
        .check_own_commands = true,
    };
    EXPECT_TRUE(*acl == expected);
}

// Both faults must come back as an error. In the first case no row refers to the bad entry, so
// patterns are compiled whether or not they are used.
TEST(PermissionTables, CarriedRowsWithABadPatternOrAMissingEntryFail) {
    constexpr std::string_view kUnclosed[] = {"main["};
    const config::CarriedEntry bad[] = {{kUnclosed, {}, std::nullopt}};
    EXPECT_FALSE(config::assemble({bad, {}, {}, false}).has_value());

    const config::CarriedEntry one[] = {{{}, {}, std::nullopt}};
    // Index 1 in a list of one entry is just past its end, the smallest index that must be
    // refused.
    constexpr std::size_t kSecond[] = {1};
    const config::CarriedRow rows[] = {{"plugin:app|name", kSecond}};
    EXPECT_FALSE(config::assemble({one, rows, {}, false}).has_value());
}

// One call as the check sees it: the command's full name, the label of the calling window, the
// address of its page and the expected answer.
struct CheckCase {
    const char* name;
    const char* window;
    const char* url;
    bool allowed;
};

class PermissionCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PermissionCheck, AllowsOrRefusesWithTheWholeName) {
    // Built once and shared by all cases. If the carried table cannot be built, value() throws and
    // the cases fail with that error.
    static const auto acl = config::permission_tables().value();
    const auto& c = GetParam();
    const auto result = acl.check(c.name, c.window, c.url, kOrigin);
    if (c.allowed) {
        EXPECT_TRUE(result.has_value()) << result.error();
    } else {
        // ASSERT, because error() may only be read when the result holds no value.
        ASSERT_FALSE(result.has_value()) << c.name << " from " << c.window << " at " << c.url;
        EXPECT_EQ(result.error(), fmt::format("Command {} not allowed by ACL", c.name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PermissionCheck,
    ::testing::Values(
        // The floating clock drags and hides itself; the ring countdown may do neither.
        CheckCase{"plugin:window|start_dragging", "可拖动番茄钟",
                  "vexil://localhost/draggable-pomodoro.html", true},
        CheckCase{"plugin:window|hide", "可拖动番茄钟", "vexil://localhost/draggable-pomodoro.html",
                  true},
        CheckCase{"plugin:window|start_dragging", "番茄任务倒计时",
                  "vexil://localhost/pomodoro.html", false},
        CheckCase{"plugin:window|hide", "番茄任务倒计时", "vexil://localhost/pomodoro.html", false},
        // The other timer pages cannot even listen, but call native commands unchecked.
        CheckCase{"plugin:event|listen", "纯倒计时", "vexil://localhost/pure-countdown.html",
                  false},
        CheckCase{"plugin:event|listen", "可拖动番茄钟",
                  "vexil://localhost/draggable-pomodoro.html", true},
        CheckCase{"close_window", "纯倒计时", "vexil://localhost/pure-countdown.html", true},
        CheckCase{"greet", "no-such-window", "https://elsewhere.example/", true},
        // Only hide, show, start dragging and reading operations of the window module.
        CheckCase{"plugin:window|minimize", "main", kMainPage, false},
        CheckCase{"plugin:window|set_always_on_top", "main", kMainPage, false},
        CheckCase{"plugin:window|is_visible", "main", kMainPage, true},
        CheckCase{"plugin:dialog|message", "main", kMainPage, true},
        CheckCase{"plugin:dialog|message", "番茄任务倒计时", "vexil://localhost/pomodoro.html",
                  false},
        CheckCase{"plugin:dialog|confirm", "main", kMainPage, false},
        CheckCase{"plugin:dialog|confirm", "可拖动番茄钟",
                  "vexil://localhost/draggable-pomodoro.html", false},
        CheckCase{"plugin:opener|open_url", "main", kMainPage, false},
        // Only the main window keeps the durable copy of its tasks.
        CheckCase{"plugin:store|write", "main", kMainPage, true},
        CheckCase{"plugin:store|read", "main", kMainPage, true},
        CheckCase{"plugin:store|write", "可拖动番茄钟", "vexil://localhost/draggable-pomodoro.html",
                  false},
        CheckCase{"plugin:store|read", "可拖动番茄钟", "vexil://localhost/draggable-pomodoro.html",
                  false},
        CheckCase{"plugin:store|read", "番茄任务倒计时", "vexil://localhost/pomodoro.html", false},
        CheckCase{"plugin:updater|download_and_install", "main", kMainPage, true},
        CheckCase{"plugin:app|version", "main", kMainPage, true},
        // Names match whole and exactly.
        CheckCase{"plugin:event", "main", kMainPage, false},
        CheckCase{"plugin:Event|listen", "main", kMainPage, false},
        CheckCase{"plugin:event|listen ", "main", kMainPage, false},
        // Labels are plain: one that only resembles a granted label matches nothing.
        CheckCase{"plugin:event|listen", "Main", kMainPage, false},
        CheckCase{"plugin:event|listen", "main ", kMainPage, false},
        CheckCase{"plugin:event|listen", "可拖动番茄钟2", kMainPage, false},
        CheckCase{"plugin:event|listen", "可拖动", kMainPage, false},
        // Only the shell's own origin is local.
        CheckCase{"plugin:app|version", "main", "vexil://localhost", true},
        CheckCase{"plugin:app|version", "main", "vexil://localhost/index.html?x=1#top", true},
        CheckCase{"plugin:app|version", "main", "vexil://localhost.evil.example/index.html", false},
        CheckCase{"plugin:app|version", "main", "vexil://localhost:8080/index.html", false},
        CheckCase{"plugin:app|version", "main", "vexil://localhost@evil.example/", false},
        CheckCase{"plugin:app|version", "main", "http://localhost/index.html", false},
        CheckCase{"plugin:app|version", "main", "https://evil.example/vexil://localhost/", false},
        CheckCase{"plugin:app|version", "main", "", false}));

// A plain TEST, so it runs as PermissionCheck, while the cases above run as Table/PermissionCheck;
// a filter on PermissionCheck.* picks only this one. An empty table still lets own commands
// through unless check_own_commands is set.
TEST(PermissionCheck, EmptyTablesRefuseEveryPluginCommand) {
    const vexil::Acl empty;
    EXPECT_FALSE(empty.check("plugin:event|listen", "main", kMainPage, kOrigin).has_value());
    EXPECT_TRUE(empty.check("greet", "main", kMainPage, kOrigin).has_value());
    const vexil::Acl strict{.check_own_commands = true};
    EXPECT_EQ(strict.check("greet", "main", kMainPage, kOrigin).error(),
              "Command greet not allowed by ACL");
}

TEST(PermissionDerivation, EachDialogPermissionAddsOneEntryToMessage) {
    auto capability = config::default_capability().value();
    // Takes one of the three identifiers behind the message key away, which leaves two entries.
    // Were the id not in the capability, nothing would be erased and the count would stay at
    // three.
    std::erase(capability.permissions, vexil::PermissionId::parse("dialog:allow-ask").value());
    const auto acl = derive(capability);
    EXPECT_EQ(acl.allowed.at("plugin:dialog|message").size(), 2u);
    EXPECT_TRUE(acl.check("plugin:dialog|message", "main", kMainPage, kOrigin).has_value());
    EXPECT_FALSE(acl.allowed.contains("plugin:dialog|confirm"));
}

// Entries are counted by granted identifier, not by path: both ids reach the window title, which
// gives two, while a single id that reaches a key by several routes gives one.
TEST(PermissionDerivation, ASetReachingAKeyTwiceGivesOneEntry) {
    const auto acl = derive(capability_granting({"core:default", "core:window:default"}));
    EXPECT_EQ(acl.allowed.at("plugin:window|title").size(), 2u);  // two granted identifiers
    EXPECT_EQ(acl.allowed.at("plugin:event|listen").size(), 1u);
    EXPECT_FALSE(acl.allowed.contains("plugin:window|hide"));
}

// Denials go into a table of their own under the same key, and a match there outweighs any grant.
TEST(PermissionDerivation, ADeniedCommandIsRefusedEvenWhereAllowed) {
    const auto acl =
        derive(capability_granting({"core:window:allow-hide", "core:window:deny-hide"}));
    ASSERT_TRUE(acl.denied.contains("plugin:window|hide"));
    EXPECT_FALSE(acl.check("plugin:window|hide", "main", kMainPage, kOrigin).has_value());
}

TEST(PermissionDerivation, RemoteGrantsReachOnlyMatchingRemotePages) {
    auto capability = capability_granting({"core:app:allow-version"});
    // With local pages switched off, the shell's own main page is refused as well, as the last
    // check shows.
    capability.local = false;
    capability.remote_urls = {vexil::GlobPattern::compile("https://*.example.com/*").value()};
    const auto acl = derive(capability);
    const auto allowed = [&](std::string_view url) {
        return acl.check("plugin:app|version", "main", url, kOrigin).has_value();
    };
    EXPECT_TRUE(allowed("https://app.example.com/index.html"));
    EXPECT_FALSE(allowed("https://example.org/index.html"));
    EXPECT_FALSE(allowed(kMainPage));
}

// The opener's values apply to the plug-in as a whole and are filed under its name. The second
// half attaches a value to a permission that names a command, and there the entry points to a
// scope of its own.
TEST(PermissionDerivation, ScopeValuesBecomeGlobalOrCommandScopes) {
    const auto acl = derive(capability_granting({"opener:default"}));
    EXPECT_TRUE(acl.allowed.contains("plugin:opener|open_url"));
    EXPECT_TRUE(acl.allowed.contains("plugin:opener|reveal_item_in_dir"));
    ASSERT_TRUE(acl.global_scopes.contains("opener"));
    EXPECT_EQ(acl.global_scopes.at("opener").allow.size(), 4u);

    vexil::PermissionManifests manifests;
    vexil::ManifestPermission read{"allow-read", {"read"}, {}, {}};
    read.scope.allow.push_back(vexil::Json{{"path", "/tmp/*"}});
    manifests["fs"].permissions.push_back(read);
    auto capability = capability_granting({});
    capability.permissions = {vexil::PermissionId::parse("fs:allow-read").value()};
    const std::vector<vexil::Capability> capabilities{capability};
    // Calls the resolver directly because derive works only with the program's own manifests.
    const auto scoped = vexil::resolve_acl(capabilities, manifests).value();
    const auto& entry = scoped.allowed.at("plugin:fs|read").at(0);
    ASSERT_TRUE(entry.scope.has_value());
    // The entry holds just the key of its scope; the values themselves lie in command_scopes.
    EXPECT_EQ(scoped.command_scopes.at(*entry.scope).allow.at(0)["path"], "/tmp/*");
}

TEST(PermissionDerivation, UnknownOrCircularPermissionsFail) {
    vexil::PermissionManifests manifests = config::permission_manifests();
    // The set contains itself, so following it without noticing the circle would never end; it has
    // to be reported as an error.
    manifests["loop"].sets.push_back({"again", {"loop:again"}});
    // A manifest that exists but defines nothing, so asking for its default must fail just like an
    // unknown name.
    manifests["bare"] = {};
    for (const char* id : {"nothing:default", "updater:allow-everything", "bare:default",
                           "process:allow-fly", "loop:again"}) {
        auto capability = capability_granting({});
        capability.permissions = {vexil::PermissionId::parse(id).value()};
        const std::vector<vexil::Capability> capabilities{capability};
        EXPECT_FALSE(vexil::resolve_acl(capabilities, manifests).has_value()) << id;
    }
}

// The name is what follows the last colon and the prefix all before it. The plug-in is the prefix
// without a leading "core:", yet a bare "core" stays as it is.
TEST(PermissionIds, ParseIntoPrefixAndName) {
    const auto id = vexil::PermissionId::parse("core:window:allow-start-dragging").value();
    EXPECT_EQ(id.prefix, "core:window");
    EXPECT_EQ(id.name, "allow-start-dragging");
    EXPECT_EQ(id.plugin(), "window");
    EXPECT_EQ(vexil::PermissionId::parse("core:default")->plugin(), "core");
    EXPECT_EQ(vexil::PermissionId::parse("updater:allow-check")->plugin(), "updater");
    // A prefix of two parts is accepted only under core, so "updater:window:allow-x" fails where
    // "core:window:allow-start-dragging" passes. Empty parts, capitals, spaces and a fourth part
    // are refused too.
    for (const char* bad :
         {"", "core", "updater:", ":default", "Updater:default", "log:allow log",
          "updater:window:allow-x", "core:window:allow-hide:x", "core::default"}) {
        EXPECT_FALSE(vexil::PermissionId::parse(bad).has_value()) << bad;
    }
}

// A question mark stands for one whole character, not one byte: it takes the last sign of the
// second subject, which is three bytes long in UTF-8, and it does not match nothing, as a star
// does.
TEST(GlobPatterns, MatchLabelsByCharacter) {
    const auto matches = [](std::string_view pattern, std::string_view subject) {
        return vexil::GlobPattern::compile(pattern).value().matches(subject);
    };
    EXPECT_TRUE(matches("可拖动番茄钟", "可拖动番茄钟"));
    EXPECT_FALSE(matches("可拖动番茄钟", "可拖动番茄"));
    EXPECT_TRUE(matches("番茄?", "番茄钟"));
    EXPECT_FALSE(matches("番茄?", "番茄"));
    EXPECT_TRUE(matches("*计时", "自动计时"));
    EXPECT_TRUE(matches("*", ""));
    EXPECT_TRUE(matches("m[a-c]in", "main"));
    EXPECT_FALSE(matches("m[!a]in", "main"));
    // The first star takes "xx" and the second "yy", leaving the final c for the end; without that
    // c the next subject fails.
    EXPECT_TRUE(matches("a*b*c", "axxbyyc"));
    EXPECT_FALSE(matches("a*b*c", "axxbyy"));
    EXPECT_FALSE(vexil::GlobPattern::compile("main[").has_value());
    // The first two bytes of a three-byte UTF-8 character: a pattern that is not valid UTF-8 is
    // refused when it is compiled.
    EXPECT_FALSE(vexil::GlobPattern::compile("\xE7\x95").has_value());
}

}  // namespace
}  // namespace kestrel
