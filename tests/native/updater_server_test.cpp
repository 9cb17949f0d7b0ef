// The check and the installation against a local HTTPS server that misbehaves in every way the
// table lists: each row gives the answer or error text the page receives, and nothing may be
// started or left behind but a verified installer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "plugins/updater/check.hpp"
#include "plugins/updater/install.hpp"
#include "plugins/updater/installer_format.hpp"
#include "plugins/updater/minisign.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace kestrel::testing::updater;
using kestrel::testing::read_file;
using kestrel::testing::unique_test_dir;
using testing::HasSubstr;
using testing::Matcher;
using testing::Not;
using testing::StartsWith;
using vexil::Json;
using namespace vexil::updater;

// The random data in the test package; the package is a little larger.
constexpr std::size_t kPayload = 1000000;

// The files the server may send, with their signatures.
struct Files {
    // `deb` is the good package, `deb_head` its first 500000 bytes, and `big` holds more than the
    // test limits allow. `not_deb` and `evil_zip` carry valid signatures, so a check other than
    // the signature's must refuse them.
    fs::path deb, deb_head, not_deb, evil_zip, good_zip, big;
    std::string deb_sig, deb_sig_other, not_deb_sig, evil_zip_sig, good_zip_sig, big_sig;
    // Signed packages that are not the 1.2.0 on offer: an older version, another machine's,
    // another program, one for every machine, and the older one inside a zip archive.
    // And the head of a package without its control data.
    fs::path older, foreign_arch, other_name, arch_all, older_zip, no_control;
    std::string older_sig, foreign_arch_sig, other_name_sig, arch_all_sig, older_zip_sig,
        no_control_sig;
};

// A manifest offering version `version` of the package at `path` on the server.
std::string manifest(const std::string& path, const std::string& signature,
                     const std::string& version = "1.2.0",
                     const std::vector<std::string>& keys = {"linux-x86_64-deb"}) {
    // Each key gets the same entry, and the server fills in `{{origin}}`. No `pub_date` is
    // written, which is why the record's `date` is null.
    Json platforms = Json::object();
    for (const auto& key : keys) {
        platforms[key] = {{"url", "{{origin}}" + path}, {"signature", signature}};
    }
    return Json{{"version", version}, {"notes", "Faster"}, {"platforms", platforms}}.dump();
}

// `extra` carries the route's misbehaviour, such as a false length or a stall; `body_file` is set
// last and so wins over one given in it.
Json file_route(const fs::path& file, Json extra = Json::object()) {
    extra["body_file"] = file.string();
    return extra;
}

// Gives each test a fresh server, two signing keys and the files, and leaves the routes to the
// test. Downloads go into `temp_`, apart from the test's own files, so an empty tree there means
// that nothing was left behind.
class UpdateServerCase : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = unique_test_dir("update-server");
        temp_ = dir_ / "tmp";
        fs::create_directories(temp_);
        ca_ = TestCa::make(dir_);
        // Both are real minisign keys, but just `release` becomes the configured public key. A
        // signature by `other` is thus well formed and still wrong.
        const auto key = MinisignKey::make(dir_, "release");
        const auto other = MinisignKey::make(dir_, "other");
        pubkey_ = key.setting();

        auto& f = files_;
        // The signature covers the file's bytes, so the file is written before it is signed.
        // Whatever goes through here ends up with a valid signature.
        const auto put = [&](const char* name, const std::string& bytes, std::string& sig) {
            const auto path = dir_ / name;
            write_file(path, bytes);
            sig = key.sign(path);
            return path;
        };
        const auto deb = build_debian_package(dir_, {.payload = kPayload});
        f.deb = put("app.deb", deb, f.deb_sig);
        f.deb_sig_other = other.sign(f.deb);
        f.deb_head = dir_ / "head.deb";
        write_file(f.deb_head, deb.substr(0, kPayload / 2));
        f.not_deb = put("app.exe", "MZ" + std::string(5000, 'x'), f.not_deb_sig);
        f.evil_zip = put("evil.zip", ZipBuilder().add("../evil.deb", debian_package(100)).build(),
                         f.evil_zip_sig);
        f.good_zip =
            put("app.zip", ZipBuilder().add("README", "read me").add("dist/app.deb", deb).build(),
                f.good_zip_sig);
        // 3 MiB of payload exceed the 2 MiB that the test limits allow, while `deb` with about 1
        // MB stays below.
        f.big = put("big.deb", build_debian_package(dir_, {.payload = 3 * kMiB}), f.big_sig);
        const auto older = build_debian_package(dir_, {.version = "0.9.0"});
        f.older = put("older.deb", older, f.older_sig);
        f.foreign_arch = put("foreign.deb", build_debian_package(dir_, {.arch = foreign_arch()}),
                             f.foreign_arch_sig);
        f.other_name = put("other.deb", build_debian_package(dir_, {.name = "kestrelpad-extra"}),
                           f.other_name_sig);
        f.arch_all = put("all.deb", build_debian_package(dir_, {.arch = "all"}), f.arch_all_sig);
        f.older_zip =
            put("older.zip", ZipBuilder().add("older.deb", older).build(), f.older_zip_sig);
        f.no_control = put("no-control.deb", debian_package(5000), f.no_control_sig);
        server_.emplace(ca_, dir_ / "routes.json");
        // A fatal failure in `SetUp` keeps the test body from running, so a missing server gives
        // this one message instead of a failure per request.
        ASSERT_NE(server_->port(), 0) << "the test server did not start";
    }

    // Returns a new value each time, so a test can change its copy. The program's version 1.0.0
    // lies below the offered 1.2.0, and `package_name` is what the name inside the package is
    // compared with.
    UpdaterConfig config() const {
        UpdaterConfig c;
        c.settings.endpoints = {server_->origin() + "/latest.json"};
        c.settings.pubkey = pubkey_;
        c.settings.ca_file = ca_.ca.string();
        c.current_version = *vexil::SemVer::parse("1.0.0");
        c.package_name = "kestrelpad";
        c.user_agent = "kestrel-pad/1.0.0";
        c.limits = test_limits();
        c.temp_root = temp_;
        return c;
    }

    fs::path dir_, temp_;
    TestCa ca_;
    std::string pubkey_;
    Files files_;
    std::optional<UpdateServer> server_;
};

// What one installation sent and started.
struct Installed {
    std::expected<void, std::string> result;
    std::vector<Json> events;
    std::vector<RecordingLauncher::Launch> launched;
};

// Runs one installation to its end and gathers what it did. Events are stored in the order they
// arrive, so tests can check the sequence. The launcher is local, so its list is taken out before
// the function returns.
Installed install(const UpdaterConfig& config, const Update& update) {
    Installed out;
    RecordingLauncher launcher;
    out.result = download_and_install(
        config, update, [&](const Json& e) { out.events.push_back(e); }, launcher, {});
    out.launched = launcher.launched();
    return out;
}

TEST_F(UpdateServerCase, ValidUpdateIsDownloadedVerifiedAndHandedOver) {
    // In pieces of 65536 bytes, a package of a little over 1000000 bytes takes at least 16 sends,
    // which lets the test expect more than one Progress further down.
    server_->write_routes({{"/latest.json", {{"body", manifest("/app.deb", files_.deb_sig)}}},
                           {"/app.deb", file_route(files_.deb, {{"chunk", 65536}})}});
    const auto found = check_for_update(config(), {});
    ASSERT_TRUE(found && *found) << (found ? "no update" : found.error());
    // The 10 characters replaced are the length of `{{origin}}`. One replacement is enough because
    // the manifest has one platform key.
    auto expected_manifest = manifest("/app.deb", files_.deb_sig);
    expected_manifest.replace(expected_manifest.find("{{origin}}"), 10, server_->origin());
    // 7 is an arbitrary id that must come through unchanged. The record takes `body` from the
    // manifest's `notes`, and `rawJson` is the manifest as the server sent it.
    const auto record = update_record(**found, 7);
    EXPECT_EQ(record, (Json{{"rid", 7},
                            {"currentVersion", "1.0.0"},
                            {"version", "1.2.0"},
                            {"date", nullptr},
                            {"body", "Faster"},
                            {"rawJson", Json::parse(expected_manifest)}}));

    const auto done = install(config(), **found);
    ASSERT_TRUE(done.result) << done.result.error();

    // Started with the size just before the first chunk's Progress, a Progress per chunk, and
    // Finished last.
    const auto size = fs::file_size(files_.deb);
    ASSERT_GE(done.events.size(), 3u);
    EXPECT_EQ(done.events.front(),
              (Json{{"event", "Started"}, {"data", {{"contentLength", size}}}}));
    EXPECT_EQ(done.events.back(), (Json{{"event", "Finished"}}));
    std::size_t received = 0;
    for (std::size_t i = 1; i + 1 < done.events.size(); ++i) {
        ASSERT_EQ(done.events[i]["event"], "Progress") << done.events[i];
        received += done.events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, size);
    EXPECT_GT(done.events.size(), 3u) << "the package came in one chunk";

    // The installer is the verified package, alone in a private folder of the temporary folder.
    ASSERT_EQ(done.launched.size(), 1u);
    const auto& installer = done.launched[0].path;
    EXPECT_EQ(done.launched[0].bytes, read_file(files_.deb));
    EXPECT_EQ(installer.parent_path().parent_path(), temp_);
    EXPECT_EQ(tree(installer.parent_path()), (std::vector<std::string>{installer.filename()}));
    // Mode 0600 on the file and 0700 on its folder keep other users from reading or replacing the
    // installer between its verification and its opening.
    EXPECT_EQ(fs::status(installer).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(installer.parent_path()).permissions(), fs::perms::owner_all);

    const auto log = server_->log();
    EXPECT_THAT(log, HasSubstr("application/json \"GET /latest.json HTTP/1.1\" 200"));
    EXPECT_THAT(log, HasSubstr("application/octet-stream \"GET /app.deb HTTP/1.1\" 200"));
}

TEST_F(UpdateServerCase, WithoutContentLengthTheSizeIsNull) {
    server_->write_routes({{"/latest.json", {{"body", manifest("/app.deb", files_.deb_sig)}}},
                           {"/app.deb", file_route(files_.deb, {{"content_length", "none"}})}});
    const auto found = check_for_update(config(), {});
    ASSERT_TRUE(found && *found);
    const auto done = install(config(), **found);
    ASSERT_TRUE(done.result) << done.result.error();
    // Null tells the page that the size is unknown; 0 would look like an empty package.
    EXPECT_EQ(done.events.front(),
              (Json{{"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
    EXPECT_EQ(done.launched.size(), 1u);
}

TEST_F(UpdateServerCase, TheEndpointsSettingsAreChecked) {
    auto c = config();
    c.settings.endpoints.clear();
    EXPECT_EQ(check_for_update(c, {}), std::unexpected(std::string(kNoEndpoints)));
    c.settings.endpoints = {"http://127.0.0.1:" + std::to_string(server_->port()) + "/latest.json"};
    EXPECT_EQ(check_for_update(c, {}), std::unexpected(std::string(kInsecureEndpoint)));
    // A first endpoint that fails leaves the answer to the next.
    server_->write_routes({{"/latest.json", {{"body", manifest("/app.deb", files_.deb_sig)}}}});
    // No route exists for `/missing.json`, so the first endpoint fails with 404 and the second
    // must be asked.
    c.settings.endpoints = {server_->origin() + "/missing.json",
                            server_->origin() + "/latest.json"};
    const auto found = check_for_update(c, {});
    EXPECT_TRUE(found && *found);
}

// One row of the hostile-server table.
struct Row {
    // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
    // and underscores.
    const char* name;
    // A function, because the rows are built before any fixture has run, and the files and
    // signatures are known only after `SetUp`.
    std::function<Json(const Files&)> routes;
    // Matches the check's failure text, or "no update" / "update".
    Matcher<const std::string&> check;
    // Matches the installation's failure text, or "installed"; unused when the check finds no
    // update.
    Matcher<const std::string&> install = testing::_;
    std::function<void(UpdaterConfig&)> adjust = {};
    // False for a package that must be refused before it is requested.
    bool requests_package = true;
};

// `UpdateServerCase` already derives from `testing::Test`, so the parameter comes in through
// `WithParamInterface`; `TestWithParam` would add a second `Test` base.
class HostileServer : public UpdateServerCase, public testing::WithParamInterface<Row> {};

// Each row runs the check and, if that finds an update, the installation. An installation that
// succeeds ends the test early, because its folder and installer rightly stay in place.
TEST_P(HostileServer, GivesItsTextAndStartsNothingUnverified) {
    const auto& row = GetParam();
    server_->write_routes(row.routes(files_));
    auto c = config();
    if (row.adjust) row.adjust(c);

    const auto found = check_for_update(c, {});
    // Three outcomes become one text: the error, "update", or "no update" for a check that
    // succeeded without finding one. `found` must be tested first, since `*found` needs a value.
    const std::string check_text = !found ? found.error() : *found ? "update" : "no update";
    EXPECT_THAT(check_text, row.check);
    if (check_text == "update") {
        const auto done = install(c, **found);
        const std::string text = done.result ? "installed" : done.result.error();
        EXPECT_THAT(text, row.install);
        if (done.result) {
            ASSERT_EQ(done.launched.size(), 1u);
            // The bytes are tested for the package format rather than compared with the served
            // file, because in the zip row the launched file is the package inside the archive.
            EXPECT_TRUE(is_debian_package(
                std::span(reinterpret_cast<const std::uint8_t*>(done.launched[0].bytes.data()),
                          done.launched[0].bytes.size())));
            EXPECT_EQ(tree(temp_).size(), 2u);  // the private folder and the installer
            return;
        }
        EXPECT_TRUE(done.launched.empty());
        // The row signed with another key asks that the package is not even requested. The search
        // text fits because `offer` serves the package under `/pkg` unless told otherwise.
        if (!row.requests_package) {
            EXPECT_THAT(server_->log(), Not(HasSubstr("GET /pkg")));
        }
    }
    // Reached when there was no update or the installation failed; in both cases no private folder
    // may remain.
    EXPECT_TRUE(tree(temp_).empty()) << testing::PrintToString(tree(temp_));
}

// A plain string turns into a matcher for the exact text, so these constants and the literal texts
// in the rows must match in full. `HasSubstr` and `StartsWith` are used where part of the message
// is left open.
const Matcher<const std::string&> kUpdate = "update";
const Matcher<const std::string&> kNone = "no update";
const Matcher<const std::string&> kInvalid = std::string(kNoValidRelease);
const Matcher<const std::string&> kInstalled = "installed";

Json latest(std::string body, Json extra = Json::object()) {
    extra["body"] = std::move(body);
    return {{"/latest.json", extra}};
}

// `file_extra` acts on the package's route while the manifest is served as it should be, so the
// check succeeds and the fault shows in the installation.
Json offer(const std::string& sig, const fs::path& file, Json file_extra = Json::object(),
           const std::string& path = "/pkg") {
    auto routes = latest(manifest(path, sig));
    routes[path] = file_route(file, std::move(file_extra));
    return routes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileServer,
    testing::Values(
        Row{"valid_through_https_redirect",
            [](const Files& f) {
                // The manifest's route becomes a redirect that stays on HTTPS, and the manifest
                // moves to `/real.json`. The counterpart is the row that redirects the package to
                // plain HTTP and is refused.
                auto r = offer(f.deb_sig, f.deb);
                r["/latest.json"] = {{"redirect", "{{origin}}/real.json"}};
                r["/real.json"] = {{"body", manifest("/pkg", f.deb_sig)}};
                return r;
            },
            kUpdate, kInstalled},
        Row{"valid_zip_holding_the_package",
            [](const Files& f) { return offer(f.good_zip_sig, f.good_zip); }, kUpdate, kInstalled},
        Row{"equal_version",
            [](const Files& f) { return latest(manifest("/pkg", f.deb_sig, "1.0.0")); }, kNone},
        Row{"lower_version_with_only_windows_keys",
            [](const Files& f) {
                // There is no key for this machine, yet the answer is "no update": the version is
                // compared before the platform is looked up. With version 1.2.0 the same kind of
                // manifest gives the error of `only_windows_keys`.
                return latest(manifest("/pkg", f.deb_sig, "0.9.0", {"windows-x86_64"}));
            },
            kNone},
        Row{"no_content_204",
            [](const Files&) {
                return latest("", {{"status", 204}});
            },
            kNone},
        Row{"not_found_404", [](const Files&) { return Json::object(); }, kInvalid},
        Row{"server_error_500",
            [](const Files& f) {
                // The body is a valid newer offer, so the refusal can come from the status alone.
                return latest(manifest("/pkg", f.deb_sig), {{"status", 500}});
            },
            kInvalid},
        Row{"not_json", [](const Files&) { return latest("<html>hello</html>"); }, kInvalid},
        Row{"manifest_of_2_MiB",
            [](const Files&) {
                return Json{{"/latest.json", {{"body_size", 2 * kMiB}}}};
            },
            kInvalid},
        Row{"manifest_of_2_MiB_without_length",
            [](const Files&) {
                // Like the row above, but no length is declared, so the header cannot tell the
                // client how large the body is.
                return Json{
                    {"/latest.json", {{"body_size", 2 * kMiB}, {"content_length", "none"}}}};
            },
            kInvalid},
        Row{"only_windows_keys",
            [](const Files& f) {
                return latest(manifest("/pkg", f.deb_sig, "1.2.0",
                                       {"windows-x86_64-nsis", "windows-x86_64"}));
            },
            "None of the platform keys `linux-x86_64-deb`, `linux-x86_64` was found in the "
            "manifest's `platforms` object"},
        Row{.name = "signed_with_another_key",
            .routes = [](const Files& f) { return offer(f.deb_sig_other, f.deb); },
            .check = kUpdate,
            .install = std::string(kSignatureFailed),
            .requests_package = false},
        Row{"signature_not_base64", [](const Files& f) { return offer("%%%%", f.deb); }, kUpdate,
            std::string(kSignatureNotBase64)},
        Row{"download_404", [](const Files& f) { return latest(manifest("/gone", f.deb_sig)); },
            kUpdate, "Download request failed with status: 404"},
        Row{"older_version_signed_as_the_offered_one",
            [](const Files& f) { return offer(f.older_sig, f.older); }, kUpdate,
            "The update package holds version 0.9.0, not the offered version 1.2.0"},
        Row{"another_machines_package",
            [](const Files& f) { return offer(f.foreign_arch_sig, f.foreign_arch); }, kUpdate,
            "The update package is built for the " + foreign_arch() +
                " architecture, not for this machine's " + std::string(kDebianArch)},
        Row{"another_programs_package",
            [](const Files& f) { return offer(f.other_name_sig, f.other_name); }, kUpdate,
            "The update package is \"kestrelpad-extra\", not this program's \"kestrelpad\""},
        Row{"package_for_every_machine",
            [](const Files& f) { return offer(f.arch_all_sig, f.arch_all); }, kUpdate, kInstalled},
        Row{"zip_holding_an_older_version",
            [](const Files& f) { return offer(f.older_zip_sig, f.older_zip); }, kUpdate,
            "The update package holds version 0.9.0, not the offered version 1.2.0"},
        Row{"package_without_control_data",
            [](const Files& f) { return offer(f.no_control_sig, f.no_control); }, kUpdate,
            StartsWith("The update package's control data cannot be read: ")},
        Row{"download_500",
            [](const Files& f) {
                return offer(f.deb_sig, f.deb, {{"status", 500}});
            },
            kUpdate, "Download request failed with status: 500"},
        Row{"truncated_download",
            [](const Files& f) {
                // Declares 1000000 bytes and sends the 500000 of `deb_head`, so 500000 remain when
                // the connection closes.
                auto r = offer(f.deb_sig, f.deb_head, {{"content_length", kPayload}});
                return r;
            },
            kUpdate, HasSubstr("transfer closed with 500000 bytes remaining to read")},
        Row{"content_length_shorter_than_the_body",
            [](const Files& f) {
                // The client takes the 4096 declared bytes as the whole body, and the signature
                // does not fit that head of the package.
                return offer(f.deb_sig, f.deb, {{"content_length", 4096}});
            },
            kUpdate, std::string(kSignatureFailed)},
        Row{"content_length_claims_600_MiB",
            [](const Files& f) {
                // The file itself has about 1 MB and would fit the 2 MiB limit, so the refusal
                // rests on the declared 600 MiB.
                return offer(f.deb_sig, f.deb, {{"content_length", 600 * kMiB}});
            },
            kUpdate, "The update package is larger than 2 MiB"},
        Row{"no_content_length_and_too_large",
            [](const Files& f) {
                // No length is declared, so the excess of the 3 MiB file can show only in the
                // bytes that arrive.
                return offer(f.big_sig, f.big, {{"content_length", "none"}});
            },
            kUpdate, "The update package is larger than 2 MiB"},
        Row{"download_redirected_to_plain_http",
            [](const Files& f) {
                auto r = offer(f.deb_sig, f.deb);
                // The manifest names an HTTPS address, and the step down to plain HTTP comes with
                // the redirect. The text is libcurl's, so just a part of it is matched.
                r["/pkg"] = {{"redirect", "http://127.0.0.1:{{port}}/pkg"}};
                return r;
            },
            kUpdate, HasSubstr("Protocol \"http\" not supported")},
        Row{"manifest_stalls",
            [](const Files& f) {
                return latest(manifest("/pkg", f.deb_sig), {{"stall_after", 5}});
            },
            HasSubstr("timed out")},
        Row{"download_stalls",
            [](const Files& f) {
                // The manifest is served normally and the package stalls from the start, so the
                // check passes and the installation ends at the low-speed limit.
                return offer(f.deb_sig, f.deb, {{"stall_after", 0}});
            },
            kUpdate, HasSubstr("too slow")},
        // Under the low-speed limit, yet never still: given up after the window (2 s in the
        // test limits), long before the download's own time-out.
        Row{"download_drips_2_bytes_a_second",
            [](const Files& f) {
                return offer(f.deb_sig, f.deb, {{"chunk", 2}, {"pace", 1.0}});
            },
            kUpdate, "Operation too slow. Less than 1024 bytes/sec transferred the last 2 seconds"},
        Row{"zip_with_parent_entries",
            [](const Files& f) { return offer(f.evil_zip_sig, f.evil_zip); }, kUpdate,
            "The update archive cannot be unpacked: the entry \"../evil.deb\" leaves its folder"},
        Row{"signed_but_not_a_debian_package",
            [](const Files& f) { return offer(f.not_deb_sig, f.not_deb); }, kUpdate,
            std::string(kInvalidInstaller)},
        Row{"certificate_not_trusted", [](const Files& f) { return offer(f.deb_sig, f.deb); },
            HasSubstr("SSL certificate problem"), testing::_,
            [](UpdaterConfig& c) { c.settings.ca_file.clear(); }}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
