// The updater's two commands as the page calls them, on the headless backend: the check's
// record, the download events on the page's channel, the answer or the program's end, and the
// clearing of old downloads at start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vexil/plugins.hpp>

#include "test_app.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace kestrel::testing::updater;
using kestrel::testing::read_file;
using kestrel::testing::TestApp;
using kestrel::testing::unique_test_dir;
using vexil::Json;

// With this payload the paced test, which sends 100000 bytes every 0.05 s, downloads for about
// half a second: time enough to reload the page halfway.
constexpr std::size_t kPayload = 1000000;
constexpr std::uint64_t kChannel = 42;

// Each test gets its own folder, certificate authority, signing key and HTTPS server with a signed
// offer. TMPDIR must be set before `start` builds the app, because the downloads and the clearing
// at start both work below it.
class UpdaterCommands : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = unique_test_dir("updater-commands");
        // The installation's private folder goes into the system's temporary folder.
        fs::create_directories(dir_ / "tmp");
        // Setting TMPDIR affects the whole process, so the former value is kept for `TearDown`. If
        // there was none, `old_tmpdir_` stays empty and `TearDown` removes the variable instead.
        if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);

        ca_ = TestCa::make(dir_);
        key_ = MinisignKey::make(dir_, "release");
        // The offered pre-release, in Debian's form.
        write_file(dir_ / "app.deb",
                   build_debian_package(dir_, {.version = "1.3.0~beta.1", .payload = kPayload}));
        server_.emplace(ca_, dir_ / "routes.json");
        // The server replaces `{{origin}}` with its own address, as the record's `url` shows
        // later. The signature covers the file's bytes, so the package must be written before it
        // is signed here. The offer has no notes, hence the null `body` in the record.
        const auto offer =
            Json{{"version", "1.3.0-beta.1"},
                 {"pub_date", "2026-04-14T08:05:09Z"},
                 {"platforms",
                  {{"linux-x86_64",
                    {{"url", "{{origin}}/app.deb"}, {"signature", key_.sign(dir_ / "app.deb")}}}}}};
        server_->write_routes({{"/latest.json", {{"body", offer.dump()}}},
                               {"/app.deb", {{"body_file", (dir_ / "app.deb").string()}}}});
    }

    void TearDown() override {
        if (old_tmpdir_)
            ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Builds an app whose one plugin is the updater, set up with this fixture's key and
    // certificate authority. The launcher stands in for the desktop's handler. The last lambda
    // refers to the local `section`, so it may run only until `start` returns.
    std::unique_ptr<TestApp> start(std::shared_ptr<vexil::InstallerLauncher> launcher,
                                   const std::string& endpoint = "/latest.json") {
        std::vector<std::unique_ptr<vexil::Plugin>> plugins;
        plugins.push_back(vexil::plugins::updater(std::move(launcher)));
        const Json section = {{"endpoints", {server_->origin() + endpoint}},
                              {"pubkey", key_.setting()},
                              {"ca_file", ca_.ca.string()}};
        return std::make_unique<TestApp>(
            kestrel::command_handler, vexil::SetupHook{}, std::move(plugins),
            [&](vexil::Context& ctx) { ctx.plugins["updater"] = section; });
    }

    // Reads back the routes file, so a test can replace one route and keep the other as `SetUp`
    // wrote it.
    Json read_routes() const { return Json::parse(read_file(dir_ / "routes.json")); }

    fs::path dir_;
    std::optional<std::string> old_tmpdir_;
    TestCa ca_;
    MinisignKey key_;
    std::optional<UpdateServer> server_;
};

TEST_F(UpdaterCommands, CheckThenInstallStreamsTheEventsAndEndsTheProgramWithoutAnAnswer) {
    const auto launcher = std::make_shared<RecordingLauncher>();
    auto app = start(launcher);
    const auto checked = app->invoke("main", "plugin:updater|check", Json::object());
    ASSERT_EQ(checked["ok"], true) << checked;
    const auto& record = checked["value"];
    ASSERT_TRUE(record["rid"].is_number_unsigned()) << record;
    EXPECT_EQ(record["currentVersion"], "1.0.0");
    EXPECT_EQ(record["version"], "1.3.0-beta.1");
    EXPECT_EQ(record["date"], "2026-04-14T08:05:09Z");
    EXPECT_EQ(record["body"], nullptr);
    EXPECT_EQ(record["rawJson"]["platforms"]["linux-x86_64"]["url"],
              server_->origin() + "/app.deb");

    // Posted rather than invoked, because no answer will come to wait for.
    const auto id = app->post("main", "plugin:updater|download_and_install",
                              {{"rid", record["rid"]}, {"onEvent", kChannel}});
    // The program ends with the call unanswered: an answer would let the page show its install
    // button again before the window goes.
    EXPECT_EQ(app->exit_code(), 0);
    // The program has ended by now, so a wait of zero is enough to see that no answer was sent.
    EXPECT_FALSE(app->page("main").answer(id, std::chrono::milliseconds(0)));

    // On the channel: Started, a Progress per chunk, Finished.
    std::vector<Json> events;
    for (const auto& m : app->page("main").messages()) {
        if (m["type"] != "channel") continue;
        EXPECT_EQ(m["channel"], kChannel);
        events.push_back(m["message"]);
    }
    const auto size = fs::file_size(dir_ / "app.deb");
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", size}}}}));
    EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
    std::size_t received = 0;
    // Leaves out the first and the last event. The chunk lengths must add up to the file's size,
    // so a chunk that is lost or reported twice shows.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i]["event"], "Progress");
        received += events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, size);

    ASSERT_EQ(launcher->launched().size(), 1u);
    EXPECT_EQ(launcher->launched()[0].bytes, read_file(dir_ / "app.deb"));
    EXPECT_EQ(launcher->launched()[0].path.parent_path().parent_path(), dir_ / "tmp");
}

TEST_F(UpdaterCommands, ADownloadGoesOnToItsEndWhenThePageLoadsAnew) {
    server_->write_routes(
        {{"/latest.json", read_routes()["/latest.json"]},
         {"/app.deb",
          {{"body_file", (dir_ / "app.deb").string()}, {"chunk", 100000}, {"pace", 0.05}}}});
    const auto launcher = std::make_shared<RecordingLauncher>();
    auto app = start(launcher);
    auto& page = app->page("main");
    const auto record = app->invoke("main", "plugin:updater|check", Json::object())["value"];
    app->post("main", "plugin:updater|download_and_install",
              {{"rid", record["rid"]}, {"onEvent", kChannel}});
    // Waits at most 200 × 10 ms = 2 s for three messages, so that the reload falls into a running
    // download.
    for (int i = 0; i < 200 && page.messages().size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The reload drops the page that made the call. The exit code and the single launch show that
    // the download does not depend on it.
    app->backend().reload("main");
    EXPECT_EQ(app->exit_code(), 0);
    EXPECT_EQ(launcher->launched().size(), 1u);
}

TEST_F(UpdaterCommands, FailuresAreAnsweredWithTheirTextAndTheProgramGoesOn) {
    const std::string no_handler =
        "No application is set up to open Debian packages (application/vnd.debian.binary-package)";
    auto app = start(std::make_shared<RecordingLauncher>(no_handler));
    const auto rejected = [](std::string text) { return Json{{"ok", false}, {"error", text}}; };
    const auto outcome = [](const Json& answer) {
        return Json{{"ok", answer["ok"]}, {"error", answer.value("error", Json())}};
    };

    const auto record = app->invoke("main", "plugin:updater|check", Json::object())["value"];
    ASSERT_TRUE(record.is_object()) << record;
    // The refused calls here and below leave the checked record usable: the third call passes the
    // same `rid` and gets as far as the launcher.
    EXPECT_EQ(outcome(app->invoke("main", "plugin:updater|download_and_install",
                                  {{"rid", 99}, {"onEvent", kChannel}})),
              rejected("resource id 99 is invalid"));
    EXPECT_EQ(outcome(app->invoke("main", "plugin:updater|download_and_install",
                                  {{"rid", record["rid"]}})),
              rejected("invalid args `onEvent` for command `plugin:updater|download_and_install`: "
                       "command plugin:updater|download_and_install missing required key "
                       "onEvent"));
    const auto id = app->post("main", "plugin:updater|download_and_install",
                              {{"rid", record["rid"]}, {"onEvent", kChannel}});
    const auto answer = app->page("main").answer(id, std::chrono::seconds(20));
    ASSERT_TRUE(answer);
    EXPECT_EQ(outcome(*answer), rejected(no_handler));
    // A failed launch must also remove the private folder with the installer.
    EXPECT_TRUE(tree(dir_ / "tmp").empty());
    EXPECT_TRUE(app->backend().running());

    auto missing = start(std::make_shared<RecordingLauncher>(), "/missing.json");
    EXPECT_EQ(outcome(missing->invoke("main", "plugin:updater|check", Json::object())),
              rejected("Could not fetch a valid release JSON from the remote"));
}

TEST_F(UpdaterCommands, StartingRemovesTheDownloadFoldersOfADayAgo) {
    const auto old = dir_ / "tmp" / "vexil-update-Ab12Cd";
    const auto young = dir_ / "tmp" / "vexil-update-Ef34Gh";
    // Both folders get the same mode and content, so that apart from the suffix only their age
    // differs.
    for (const auto& d : {old, young}) {
        fs::create_directories(d);
        fs::permissions(d, fs::perms::owner_all);
        write_file(d / "update.deb", "installer");
    }
    // The folder is aged after its file is written, since creating an entry sets a folder's
    // modification time to now. The array holds the access time first, then the modification time.
    const timespec two_days_ago{::time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {two_days_ago, two_days_ago};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);

    auto app = start(std::make_shared<RecordingLauncher>());
    // The clearing need not be done when `start` returns, so the test polls for up to 100 × 50 ms
    // = 5 s.
    for (int i = 0; i < 100 && fs::exists(old); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young / "update.deb"));
}

// The desktop's own handler, chosen through the desktop folders that the probe is given.
class DesktopLauncher : public testing::Test {
  protected:
    // `none` stays empty and takes the place of the system-wide folders, so that handlers
    // installed on the machine are not found. `data` and `config` stand for the user's own
    // folders.
    void SetUp() override {
        dir_ = unique_test_dir("desktop-launcher");
        for (const char* sub : {"data/applications", "config", "none"}) {
            fs::create_directories(dir_ / sub);
        }
        write_file(dir_ / "update.deb", debian_package(100));
    }

    // The probe's output and exit code.
    std::pair<std::string, int> run_probe() const {
        // `env -i` starts the probe with just the variables listed, so the caller's desktop
        // settings do not reach it. The folder's path goes into the command unquoted and must
        // therefore hold no blanks or shell characters.
        const auto d = dir_.string();
        const std::string cmd = "cd " + d + " && env -i PATH=/usr/bin:/bin HOME=" + d +
                                " XDG_DATA_HOME=" + d + "/data XDG_CONFIG_HOME=" + d +
                                "/config XDG_DATA_DIRS=" + d + "/none XDG_CONFIG_DIRS=" + d +
                                "/none DBUS_SESSION_BUS_ADDRESS=disabled: " KESTREL_BINARY_DIR
                                "/probes/updater_launch_probe " +
                                d + "/update.deb > out 2>&1";
        const int status = std::system(cmd.c_str());
        // `std::system` returns a wait status, not an exit code. A shell ended by a signal gives
        // -1, which matches no expected result.
        return {read_file(dir_ / "out"), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    fs::path dir_;
};

TEST_F(DesktopLauncher, WithoutAHandlerTheCallFailsWithAClearText) {
    EXPECT_EQ(run_probe(), (std::pair<std::string, int>{
                               "error: No application is set up to open Debian packages "
                               "(application/vnd.debian.binary-package)\n",
                               1}));
}

// The script waits for `go` for at most 100 × 0.1 s = 10 s. It writes to `received.part` and then
// renames it, so the test, which polls for `received`, does not read a half-written path.
TEST_F(DesktopLauncher, TheDefaultHandlerReceivesThePackageWithoutBeingWaitedFor) {
    const auto d = dir_.string();
    // The handler holds on until the test lets it go, which the test does only after the
    // launch has returned: a launch that waited for the handler would not return in time.
    write_file(dir_ / "handler.sh", "#!/bin/sh\nfor i in $(seq 100); do [ -e " + d +
                                        "/go ] && break; sleep 0.1; done\n"
                                        "printf '%s' \"$1\" > " +
                                        d + "/received.part && mv " + d + "/received.part " + d +
                                        "/received\n");
    fs::permissions(dir_ / "handler.sh", fs::perms::owner_all);
    // This entry declares the type, and `mimeapps.list` below makes it the default. `%f` passes
    // one local file path, which the script sees as `$1`.
    write_file(dir_ / "data/applications/fake-installer.desktop",
               "[Desktop Entry]\nType=Application\nName=Fake installer\nExec=" + d +
                   "/handler.sh %f\nMimeType=application/vnd.debian.binary-package;\n");
    write_file(dir_ / "config/mimeapps.list",
               "[Default Applications]\n"
               "application/vnd.debian.binary-package=fake-installer.desktop\n");

    EXPECT_EQ(run_probe(), (std::pair<std::string, int>{"launched\n", 0}));
    // `go` does not exist yet. A launch that waited would return after the script's ten seconds
    // with `received` already written, and this line would fail.
    EXPECT_FALSE(fs::exists(dir_ / "received"));
    write_file(dir_ / "go", "");
    for (int i = 0; i < 100 && !fs::exists(dir_ / "received"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(read_file(dir_ / "received"), (dir_ / "update.deb").string());
}

}  // namespace
