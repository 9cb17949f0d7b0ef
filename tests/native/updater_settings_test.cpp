/*
 * Checks the updater's configuration at three depths. The project's own settings are compared with
 * fixed expectations and with the key file in the source tree, then the settings reader is run
 * over a table of hand-written sections. After that the plugin is set up from a full application
 * context on a headless backend, and start-up is run in a child process. One refusal reason
 * travels through these layers: the reader returns it bare, the build puts the plugin's name and
 * the section in front, and the child prints that on standard error and exits with 101.
 */
#include "plugins/updater_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vexil/builder.hpp>
#include <vexil/headless.hpp>
#include <vexil/plugins.hpp>

#include "config/assets.hpp"
#include "config/identity.hpp"
#include "config/plugin_settings.hpp"
#include "probe_run.hpp"

namespace fs = std::filesystem;

namespace {

using kestrel::testing::read_file;
using kestrel::testing::run_startup_probe;
using kestrel::testing::ScenarioName;
using vexil::Json;

// Standard base64, as the key setting is written; none for anything else.
std::optional<std::string> base64_decode(std::string_view text) {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Only whole groups of four are taken, so unpadded text is refused. Empty text passes and
    // decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    // Bits not yet written out sit at the low end, and count says how many there are. Bytes
    // already written are never cleared; they shift out at the top, which is well defined for an
    // unsigned type.
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            // Padding may stand only in the last two places: with 8 characters, index 5 is refused
            // (7 < 8) and index 6 is allowed.
            if (i + 2 < text.size()) return std::nullopt;
            continue;
        }
        const auto v = alphabet.find(text[i]);
        if (v == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        // Each character adds six bits and a byte leaves as soon as eight are there. For "TW" the
        // values are 19 and 22: after the second, 12 bits are held, the top eight give 77, which
        // is "M", and four wait for the next character.
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

TEST(PluginSettings, HoldTheUpdaterAndNotificationSections) {
    const auto settings = kestrel::config::plugin_settings();
    // An exact count, so a section added for another plugin has to be entered here too.
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings.at("notification"), (Json{{"active", true}}));
    const auto& updater = settings.at("updater");
    EXPECT_EQ(updater.at("active"), true);
    ASSERT_EQ(updater.at("endpoints").size(), 1u);

    // One HTTPS address of the manifest, the same for every version: no placeholders.
    const auto endpoint = updater.at("endpoints")[0].get<std::string>();
    EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("latest.json")) << endpoint;
    EXPECT_EQ(endpoint.find('{'), std::string::npos) << endpoint;

    // The section goes through the plugin's own reader as well, so settings that look right here
    // but could not be read at start-up fail the test.
    const auto reader = vexil::read_updater_settings(updater);
    // The message after << is evaluated only when the check fails, so error() is not called on a
    // result that holds a value.
    ASSERT_TRUE(reader.has_value()) << reader.error();
    EXPECT_EQ(reader->endpoints, std::vector<std::string>{endpoint});
}

TEST(PluginSettings, ThePublicKeyIsTheProjectsMinisignKeyInBase64) {
    const auto pubkey =
        kestrel::config::plugin_settings().at("updater").at("pubkey").get<std::string>();
    // 152 characters are 38 groups of four, which hold at most 114 bytes.
    EXPECT_EQ(pubkey.size(), 152u);
    const auto text = base64_decode(pubkey);
    ASSERT_TRUE(text.has_value());
    // A comment line, then the key line: "RW" and the key id and key in base64.
    const auto newline = text->find('\n');
    // This must stop the test: npos + 1 wraps to 0, and the substr below would then take the whole
    // text for the key line.
    ASSERT_NE(newline, std::string::npos);
    EXPECT_TRUE(text->starts_with("untrusted comment: ")) << *text;
    const auto key_line = text->substr(newline + 1);
    EXPECT_TRUE(key_line.starts_with("RW")) << key_line;
    // The 56 characters carry 42 bytes: two for the algorithm, eight for the key id and 32 for the
    // key.
    EXPECT_EQ(key_line.size(), 57u) << key_line;  // 56 characters and the line feed
    // Compared byte for byte, line feeds included, so replacing the key means changing the
    // settings and the key file together.
    EXPECT_EQ(*text, read_file(fs::path(KESTREL_SOURCE_DIR) / "keys" / "updater.pub"));
}

// One section and its expected outcome. The reason is compared as a whole, so a change of wording
// in the reader shows up here.
struct ReaderCase {
    const char* what;
    Json section;
    const char* reason;  // empty: read
};

class UpdaterSettingsReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(UpdaterSettingsReader, ReadsOrGivesTheReason) {
    const auto& c = GetParam();
    const auto read = vexil::read_updater_settings(c.section);
    if (std::string_view(c.reason).empty()) {
        EXPECT_TRUE(read.has_value()) << c.what << ": " << read.error();
    } else {
        // An expected equals an unexpected only if it holds an error with the same text, so a
        // section that is wrongly accepted fails here too.
        EXPECT_EQ(read, std::unexpected(std::string(c.reason))) << c.what;
    }
}

// Shared by the rows that carry a key, so that their outcome turns on the other fields. Rows with
// this key that expect success show that the reader takes the text as it stands.
const Json kKey = "dW50cnVzdGVk";

// The row with two endpoints has a good one first, which shows that checking only the first is not
// enough. The window rows take 5 and refuse 0, just below the allowed 1 to 3600. The last row
// passes a null section, the same reason the build reports when the section is absent.
INSTANTIATE_TEST_SUITE_P(
    Rows, UpdaterSettingsReader,
    testing::Values(
        ReaderCase{"plain http",
                   {{"endpoints", {"http://u.example/latest.json"}}, {"pubkey", kKey}},
                   "The configured updater endpoint must use a secure protocol like `https`."},
        ReaderCase{"second of two endpoints",
                   {{"endpoints", {"https://a.example/latest.json", "ftp://b.example/latest.json"}},
                    {"pubkey", kKey}},
                   "The configured updater endpoint must use a secure protocol like `https`."},
        ReaderCase{"scheme in capitals",
                   {{"endpoints", {"HTTPS://u.example/latest.json"}}, {"pubkey", kKey}},
                   ""},
        ReaderCase{"unknown keys and no active key",
                   {{"endpoints", {"https://u.example/latest.json"}},
                    {"pubkey", kKey},
                    {"windows", {{"x", 1}}}},
                   ""},
        ReaderCase{"not an address",
                   {{"endpoints", {"latest.json"}}, {"pubkey", kKey}},
                   "invalid endpoint `latest.json`: not an absolute URL"},
        ReaderCase{"endpoint not a string",
                   {{"endpoints", {7}}, {"pubkey", kKey}},
                   "invalid type: integer `7`, expected a string"},
        ReaderCase{"endpoints not a list",
                   {{"endpoints", "https://u.example/latest.json"}, {"pubkey", kKey}},
                   "invalid type: string \"https://u.example/latest.json\", expected a sequence"},
        ReaderCase{
            "certificate file not a string",
            {{"endpoints", {"https://u.example/latest.json"}}, {"pubkey", kKey}, {"ca_file", true}},
            "invalid type: boolean `true`, expected a string"},
        ReaderCase{"a low-speed window",
                   {{"endpoints", {"https://u.example/latest.json"}},
                    {"pubkey", kKey},
                    {"low_speed_window", 5}},
                   ""},
        ReaderCase{"a low-speed window of none",
                   {{"endpoints", {"https://u.example/latest.json"}},
                    {"pubkey", kKey},
                    {"low_speed_window", 0}},
                   "invalid type: integer `0`, expected seconds from 1 to 3600"},
        ReaderCase{
            "no key", {{"endpoints", {"https://u.example/latest.json"}}}, "missing field `pubkey`"},
        ReaderCase{"no section", Json(), "invalid type: null, expected a map"}));

// A context whose updater section is replaced.
std::expected<vexil::App, std::string> build_with_updater(std::optional<Json> section) {
    // The context is built anew on each call because build() below takes it over; an edit to one
    // section cannot reach the next call.
    auto ctx = kestrel::config::build_app_context(kestrel::config::asset_table());
    if (section)
        ctx->plugins["updater"] = *section;
    else
        ctx->plugins.erase("updater");
    vexil::Builder builder;
    // The updater is the only plugin added, so the set-up messages compared below come from it.
    builder.plugin(vexil::plugins::updater());
    return std::move(builder).build(std::move(*ctx), std::make_unique<vexil::HeadlessBackend>());
}

TEST(UpdaterPlugin, SetUpFailsOnASectionItCannotRead) {
    auto settings = kestrel::config::plugin_settings().at("updater");
    // The control: the unchanged section builds, so the failure after the next edit is due to the
    // endpoint alone.
    EXPECT_TRUE(build_with_updater(settings).has_value());
    settings["endpoints"] = {"http://updates.kestrel-pad.app/latest.json"};
    EXPECT_EQ(
        build_with_updater(settings).error(),
        "plugin updater failed to initialize: Error deserializing 'plugins.updater' within your "
        "Vexil "
        "configuration: The configured updater endpoint must use a secure protocol like `https`.");
    // Erasing the section gives the same reason as a null one, so a missing section stops the
    // build and does not merely switch the updater off.
    EXPECT_EQ(build_with_updater(std::nullopt).error(),
              "plugin updater failed to initialize: Error deserializing 'plugins.updater' within "
              "your Vexil "
              "configuration: invalid type: null, expected a map");
}

TEST(UpdaterPlugin, TheNotificationSectionAndTheActiveKeysChangeNothing) {
    auto ctx = kestrel::config::build_app_context(kestrel::config::asset_table());
    // Both are taken out of a context that is otherwise complete. The build must still succeed, so
    // neither is a precondition of the updater's set-up.
    ctx->plugins.erase("notification");
    ctx->plugins.at("updater").erase("active");
    vexil::Builder builder;
    builder.plugin(vexil::plugins::updater());
    EXPECT_TRUE(std::move(builder)
                    .build(std::move(*ctx), std::make_unique<vexil::HeadlessBackend>())
                    .has_value());
}

// Start-up with a refused section, in a child process as the program runs.
struct StartupRow {
    // The name is all that the child process is given; the refused section itself is prepared on
    // the probe's side.
    const char* scenario;
    const char* reason;
};

class UpdaterStartup : public testing::TestWithParam<StartupRow> {};

TEST_P(UpdaterStartup, StopsWithCode101AndTheUpdatersText) {
    const auto r = run_startup_probe(GetParam().scenario);
    EXPECT_EQ(r.exit_code, 101);
    // All of standard error is compared, final line feed included, so one extra line of output
    // would fail the test.
    EXPECT_EQ(
        r.err,
        std::string("error while running vexil application: plugin updater failed to initialize: "
                    "Error deserializing 'plugins.updater' within your Vexil configuration: ") +
            GetParam().reason + "\n");
    // The log comes before the updater, so it was already set up.
    EXPECT_TRUE(fs::exists(r.home / "data" / "com.kestrel-pad.app" / "logs" / "青隼台.log"));
}

// One row breaks a rule about the value, the other has a value of the wrong type. Both must end
// the program in the same way.
INSTANTIATE_TEST_SUITE_P(
    Rows, UpdaterStartup,
    testing::Values(StartupRow{"updater-insecure",
                               "The configured updater endpoint must use a secure protocol "
                               "like `https`."},
                    StartupRow{"updater-unreadable",
                               "invalid type: integer `5`, expected a string"}),
    ScenarioName{});

TEST(PluginRegistration, TheOpenersPageScriptComesBeforeTheDialogs) {
    const auto r = run_startup_probe("plugin-scripts");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The child compares the order itself and prints the verdict. Only the true form of that line
    // is searched for, so other output does not matter.
    EXPECT_NE(r.out.find("opener script before dialog script: true"), std::string::npos) << r.out;
}

}  // namespace
