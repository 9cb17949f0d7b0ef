/*
 * Tests the switch that starts the program at login, from the rules down to the files on disk. An
 * in-memory store with failure switches stands in for the system's two places, so the tests can
 * set up any state, call enable, disable or is_enabled, and look at what was stored. The same
 * calls then run against desktop entry files in a test folder, whose text is compared exactly and
 * also given to the desktop's own validator. The last test goes through the plug-in's commands and
 * checks the answers that a page would get.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <vexil/autostart.hpp>
#include <vexil/plugins.hpp>

#include "temp_dir.hpp"
#include "test_app.hpp"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using kestrel::testing::read_file;
using kestrel::testing::unique_test_dir;

// The two places in memory, with switches for the failures the system can give.
class MemoryStore final : public vexil::AutostartStore {
  public:
    // The transparent comparator std::less<> lets the methods look up a string_view without
    // building a string first.
    std::map<std::string, std::string, std::less<>> run;
    std::map<std::string, Bytes, std::less<>> approvals;
    // Each switch reaches only some calls: this one only has_run_entry, writes_fail only
    // set_run_entry, and approval_unavailable both approval calls. A test can thus let one step
    // fail and watch the others.
    bool run_unreadable = false;
    bool approval_unavailable = false;
    bool writes_fail = false;

    std::expected<bool, std::string> has_run_entry(std::string_view name) override {
        if (run_unreadable) return std::unexpected("Access is denied. (os error 5)");
        return run.contains(name);
    }
    std::expected<void, std::string> set_run_entry(std::string_view name,
                                                   const Command& command) override {
        if (writes_fail) return std::unexpected("Access is denied. (os error 5)");
        run[std::string(name)] = command.text();
        return {};
    }
    std::expected<void, std::string> delete_run_entry(std::string_view name) override {
        const auto it = run.find(name);
        if (it == run.end())
            return std::unexpected("The system cannot find the file specified. (os error 2)");
        run.erase(it);
        return {};
    }
    std::optional<Bytes> approval(std::string_view name) override {
        // A value that can't be reached and one that doesn't exist look the same to the caller:
        // both are an empty optional, not an error.
        if (approval_unavailable) return std::nullopt;
        const auto it = approvals.find(name);
        if (it == approvals.end()) return std::nullopt;
        return it->second;
    }
    std::expected<bool, std::string> set_approval(std::string_view name,
                                                  std::span<const std::uint8_t> value) override {
        // False means that the place for the value couldn't be opened, which is kept apart from an
        // error: enable() still succeeds after it.
        if (approval_unavailable) return false;
        approvals[std::string(name)] = Bytes(value.begin(), value.end());
        return true;
    }
};

const std::string kName = "青隼台";
// The path has a blank and non-ASCII characters, and there are no arguments, so text() is the
// program followed by a single blank.
const vexil::AutostartStore::Command kCommand{"C:\\Program Files\\青隼台\\kestrelpad.exe", {}};
const Bytes kEnabledValue = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The store is declared first because members are initialised in that order and autostart takes
// it. Both share ownership, so a test can change the store's contents and switches after Autostart
// has been built.
struct Fixture {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    vexil::Autostart autostart{store, kName, kCommand};
};

struct EnabledCase {
    const char* what;
    bool run_exists;
    std::optional<Bytes> approval;
    bool approval_unavailable;
    bool expected;
};

class AutostartEnabled : public testing::TestWithParam<EnabledCase> {};

TEST_P(AutostartEnabled, FollowsTheRunEntryAndTheApprovalValue) {
    const auto& c = GetParam();
    Fixture f;
    // The state is put straight into the store, not through enable(), so that each row tests
    // reading alone.
    if (c.run_exists) f.store->run[kName] = kCommand.text();
    if (c.approval) f.store->approvals[kName] = *c.approval;
    f.store->approval_unavailable = c.approval_unavailable;
    const auto enabled = f.autostart.is_enabled();
    ASSERT_TRUE(enabled.has_value()) << enabled.error();
    EXPECT_EQ(*enabled, c.expected) << c.what;
}

// A Run entry is required. With it, the answer is false only if an approval value of at least
// eight bytes has a non-zero byte among its last eight. Of twelve bytes, numbers 4 to 11 count and
// the first four don't: 03 ff ff ff followed by zeros reads as enabled, while 02 with a final 01
// reads as disabled. A value that is missing, too short or can't be opened leaves the entry
// enabled.
INSTANTIATE_TEST_SUITE_P(
    Rows, AutostartEnabled,
    testing::Values(
        EnabledCase{"no run entry, approved", false, kEnabledValue, false, false},
        EnabledCase{"approval missing", true, std::nullopt, false, true},
        EnabledCase{"approval key cannot be opened", true,
                    Bytes{0x03, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, true, true},
        EnabledCase{"as enable writes it", true, kEnabledValue, false, true},
        EnabledCase{"shorter than eight bytes", true, Bytes{0x03, 1, 1, 1, 1, 1, 1}, false, true},
        EnabledCase{"eight zero bytes exactly", true, Bytes(8, 0), false, true},
        EnabledCase{"non-zero only before the last eight", true,
                    Bytes{0x03, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}, false, true},
        EnabledCase{"a non-zero byte in the last eight", true,
                    Bytes{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, false, false},
        EnabledCase{"switched off with a time stamp", true,
                    Bytes{0x03, 0, 0, 0, 0x5e, 0x21, 0x9a, 0x7c, 0x44, 0xd1, 0xda, 0x01}, false,
                    false}));

TEST(Autostart, EnableWritesThePathWithOneBlankAndTwelveApprovalBytesOnceHoweverOften) {
    Fixture f;
    // The nines lie in the last eight bytes, so this starts as switched off. enable() has to
    // replace the value, or the new Run entry would still read as disabled.
    f.store->approvals[kName] = {0x03, 0, 0, 0, 9, 9,
                                 9,    9, 9, 9, 9, 9};  // switched off by the user
    ASSERT_TRUE(f.autostart.enable().has_value());
    ASSERT_TRUE(f.autostart.enable().has_value());
    EXPECT_EQ(f.store->run,
              (std::map<std::string, std::string, std::less<>>{{kName, kCommand.program + " "}}));
    // Whole maps are compared, so a second entry written under another name would fail as well.
    EXPECT_EQ(f.store->approvals,
              (std::map<std::string, Bytes, std::less<>>{{kName, kEnabledValue}}));
    EXPECT_EQ(f.autostart.is_enabled(), true);
}

TEST(Autostart, EnableSucceedsWithoutTheApprovalValueWhenItsKeyCannotBeOpened) {
    Fixture f;
    f.store->approval_unavailable = true;
    ASSERT_TRUE(f.autostart.enable().has_value());
    EXPECT_TRUE(f.store->run.contains(kName));
    EXPECT_TRUE(f.store->approvals.empty());
    // With no approval value to read, the Run entry alone decides.
    EXPECT_EQ(f.autostart.is_enabled(), true);
}

TEST(Autostart, DisableDeletesOnlyTheRunEntryAndFailsWhenItIsMissing) {
    Fixture f;
    ASSERT_TRUE(f.autostart.enable().has_value());
    ASSERT_TRUE(f.autostart.disable().has_value());
    EXPECT_TRUE(f.store->run.empty());
    // The approval value stays behind and still says enabled, but is_enabled() answers false
    // because the Run entry is gone.
    EXPECT_EQ(f.store->approvals.at(kName), kEnabledValue);
    EXPECT_EQ(f.autostart.is_enabled(), false);
    // Disabling twice is an error and not a silent success; the store's text is passed on
    // unchanged.
    EXPECT_EQ(
        f.autostart.disable(),
        std::unexpected(std::string("The system cannot find the file specified. (os error 2)")));
}

TEST(Autostart, FailuresCarryTheSystemsText) {
    Fixture f;
    f.store->run_unreadable = true;
    EXPECT_EQ(f.autostart.is_enabled(),
              std::unexpected(std::string("Access is denied. (os error 5)")));
    f.store->run_unreadable = false;
    // enable() writes the Run entry first and stops at its failure. The other order would leave an
    // approval value for an entry that doesn't exist.
    f.store->writes_fail = true;
    EXPECT_EQ(f.autostart.enable(), std::unexpected(std::string("Access is denied. (os error 5)")));
    EXPECT_TRUE(f.store->approvals.empty());  // nothing written after the failed Run entry
}

TEST(Autostart, TheRunTextJoinsArgumentsWithBlanks) {
    // The blank after the program is there even when no arguments follow; the arguments are then
    // joined with one blank between them.
    EXPECT_EQ((vexil::AutostartStore::Command{"/opt/k", {}}.text()), "/opt/k ");
    EXPECT_EQ((vexil::AutostartStore::Command{"/opt/k", {"--a", "b"}}.text()), "/opt/k --a b");
}

// The desktop's autostart folder.

class XdgStore : public testing::Test {
  protected:
    // The order of the three members matters: entry and autostart are both built from config. The
    // file takes its name from the autostart name with ".desktop" added.
    fs::path config = unique_test_dir("autostart-config");
    fs::path entry = config / "autostart" / "青隼台.desktop";
    vexil::Autostart autostart{
        vexil::make_xdg_autostart_store(config), kName, {"/opt/kestrel/kestrelpad", {}}};
};

TEST_F(XdgStore, EnableWritesAnEntryThatStartsTheProgram) {
    // An entry that doesn't exist yet is an ordinary "no", not an error.
    EXPECT_EQ(autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable().has_value());
    // The Exec line ends right after the program, without the trailing blank that the Run text
    // has.
    EXPECT_EQ(read_file(entry),
              "[Desktop Entry]\nType=Application\nName=青隼台\nExec=/opt/kestrel/kestrelpad\n");
    EXPECT_EQ(autostart.is_enabled(), true);
    ASSERT_TRUE(autostart.disable().has_value());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(autostart.is_enabled(), false);
    EXPECT_EQ(autostart.disable(),
              std::unexpected(std::string("No such file or directory (os error 2)")));
}

TEST_F(XdgStore, TheDesktopsSwitchOffMarksReadAsDisabledAndEnableClearsThem) {
    for (const std::string mark :
         {"Hidden=true", "X-GNOME-Autostart-enabled=false", "X-GNOME-Autostart-enabled = false"}) {
        fs::create_directories(entry.parent_path());
        // The stream is a temporary, so it is closed and its text written out at the end of this
        // statement, before is_enabled() reads the file.
        std::ofstream(entry)
            << "# kept\n[Desktop Entry]\nType=Application\nName=青隼台\nExec=/old/path\n"
            << mark << "\nComment=kept\n[Desktop Action other]\nHidden=true\n";
        EXPECT_EQ(autostart.is_enabled(), false) << mark;
        ASSERT_TRUE(autostart.enable().has_value());
        // enable() edits an existing entry in place: Exec is replaced and the mark's line removed,
        // while the leading comment, the other keys and the second group stay. The Hidden=true
        // left in that group shows that only the marks under [Desktop Entry] count.
        EXPECT_EQ(
            read_file(entry),
            "# kept\n[Desktop Entry]\nType=Application\nName=青隼台\nExec=/opt/kestrel/kestrelpad\n"
            "Comment=kept\n[Desktop Action other]\nHidden=true\n")
            << mark;
        EXPECT_EQ(autostart.is_enabled(), true) << mark;
    }
}

TEST_F(XdgStore, AnUnreadableFolderFailsWithTheSystemsText) {
    // With a plain file in the folder's place, reading and writing both fail, and the error
    // reaches the caller instead of being taken for "not enabled".
    std::ofstream(config / "autostart") << "a file where the folder should be";
    EXPECT_EQ(autostart.is_enabled(),
              std::unexpected(std::string("Not a directory (os error 20)")));
    EXPECT_EQ(autostart.enable(), std::unexpected(std::string("Not a directory (os error 20)")));
}

// The entry as the desktop reads it: desktop-file-validate (desktop-file-utils) accepts what is
// written for program paths that need the Exec line's quoting, escapes and "%%".
TEST_F(XdgStore, TheWrittenEntryPassesTheDesktopsValidator) {
    if (std::system("command -v desktop-file-validate >/dev/null") != 0) {
        GTEST_SKIP() << "desktop-file-validate not found; run scripts/install-deps.sh";
    }
    const auto report = config / "report";
    for (const std::string program :
         {"/usr/bin/kestrelpad", "/opt/Kestrel Pad/kestrelpad", "/opt/a$b", "/opt/back\\slash",
          "/opt/q\"uote", "/opt/it's", "/opt/100%", "/opt/青隼台/kestrelpad", "/opt/tab\there",
          "/opt/new\nline"}) {
        vexil::Autostart written{vexil::make_xdg_autostart_store(config), kName, {program, {}}};
        ASSERT_TRUE(written.enable().has_value()) << program;
        // Only the entry and report paths appear in the shell command. The program paths, with
        // their quotes and dollar signs, are inside the file, so the shell never interprets them.
        // Both output streams go to the report.
        const int status = std::system(
            ("desktop-file-validate '" + entry.string() + "' >'" + report.string() + "' 2>&1")
                .c_str());
        const auto text = read_file(report);
        EXPECT_EQ(status, 0) << program << "\n" << text;
        EXPECT_EQ(text.find(": error:"), std::string::npos) << program << "\n" << text;
        // The text is searched as well as the status, so a mere warning also fails the program
        // path.
        EXPECT_EQ(text.find(": warning:"), std::string::npos) << program << "\n" << text;
        // Removes the entry so that the next path is written to a new file and not merged into the
        // old one.
        ASSERT_TRUE(written.disable().has_value());
    }
}

TEST(DesktopExec, QuotesWhatTheEntryFormatReserves) {
    // Two layers of escaping add up. Inside the quotes a dollar sign, a quote or a backslash gets
    // a backslash, and then each backslash is doubled for the entry file. So a$b carries two
    // backslashes in the file, and a single backslash becomes four. A percent sign is doubled
    // without needing quotes, and an empty argument must be quoted to exist at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/kestrelpad", "/usr/bin/kestrelpad"},
        {"/opt/Kestrel Pad/kestrelpad", "\"/opt/Kestrel Pad/kestrelpad\""},
        {"/opt/a$b", "\"/opt/a\\\\$b\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/q\"uote", "\"/opt/q\\\\\"uote\""},
        {"/opt/100%", "/opt/100%%"},
        {"/opt/青隼台/kestrelpad", "/opt/青隼台/kestrelpad"},
        {"", "\"\""},
    };
    for (const auto& [arg, quoted] : cases)
        EXPECT_EQ(vexil::desktop_exec_quote(arg), quoted) << arg;
}

// The plug-in as the pages reach it: the running executable under the product name.
TEST(AutostartPlugin, SwitchesTheEntryOfTheRunningExecutable) {
    const auto config = unique_test_dir("autostart-plugin");
    // Set before the plug-in is created, so that its entry lands in the test's folder and not in
    // the user's own configuration.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    auto plugin = vexil::plugins::autostart();
    kestrel::testing::TestApp app;
    ASSERT_TRUE(plugin->initialize(app.handle()).has_value());
    // Sends one command as the window "main" would and waits for its answer. The result of
    // handle() is not that answer, which comes through the responder as a success flag and a
    // value. The promise is shared, so it lives as long as either side needs it; a promise can be
    // fulfilled only once.
    const auto call = [&](const std::string& cmd) {
        auto answered = std::make_shared<std::promise<vexil::Json>>();
        vexil::Invoke invoke{cmd,
                             vexil::Json::object(),
                             "main",
                             "",
                             app.handle(),
                             vexil::Responder([answered](bool ok, vexil::Json v) {
                                 answered->set_value({{"ok", ok}, {"v", v}});
                             })};
        EXPECT_TRUE(plugin->handle(invoke));
        return answered->get_future().get();
    };
    EXPECT_EQ(call("is_enabled"), (vexil::Json{{"ok", true}, {"v", false}}));
    EXPECT_EQ(call("enable"), (vexil::Json{{"ok", true}, {"v", nullptr}}));
    const auto text = read_file(config / "autostart" / "青隼台.desktop");
    // /proc/self/exe links to the running test program, which is what the plug-in must register.
    // The newlines on both sides make the match cover the whole line, so an added argument would
    // fail it.
    EXPECT_NE(
        text.find("\nExec=" +
                  vexil::desktop_exec_quote(fs::read_symlink("/proc/self/exe").string()) + "\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(call("is_enabled"), (vexil::Json{{"ok", true}, {"v", true}}));
    EXPECT_EQ(call("disable"), (vexil::Json{{"ok", true}, {"v", nullptr}}));
    EXPECT_EQ(call("disable"),
              (vexil::Json{{"ok", false}, {"v", "No such file or directory (os error 2)"}}));
    // The environment belongs to the whole process, so later tests would otherwise see this
    // folder.
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
