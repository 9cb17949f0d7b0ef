/*
 * Checks the steps that lead from an update manifest to a package: ranking versions, filling in
 * the endpoint address, reading the manifest and choosing the entry for this platform. Manifests
 * are given as JSON text, so parsing and validation are tested together, and choose_package works
 * on what read_manifest returned. A table of refused manifests and a list of date strings cover
 * the input that must not get through.
 */
#include <gtest/gtest.h>

#include "plugins/updater/check.hpp"
#include "plugins/updater/manifest.hpp"
#include "plugins/updater/version_order.hpp"
#include "updater_fixture.hpp"

namespace {

using vexil::Json;
using vexil::SemVer;
using namespace vexil::updater;

// Parses a version that the test expects to be valid. A bad one is recorded as a failure and
// replaced by a default SemVer, so the caller can go on; ASSERT_TRUE cannot be used here because
// the function returns a value.
SemVer v(std::string_view text) {
    const auto parsed = SemVer::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemVer{});
}

TEST(VersionOrder, RanksEachListAscending) {
    // Each list is in strictly ascending order; every pair is checked both ways.
    const std::vector<std::vector<const char*>> lists = {
        {"0.9.9", "1.0.0", "1.0.1", "1.1.0", "1.10.0", "2.0.0", "10.0.0"},
        // The semantic-versioning document's pre-release example.
        {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
         "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"},
        // Build parts come last: none ranks lowest, then as pre-release identifiers do.
        {"1.0.0-rc.1+9", "1.0.0", "1.0.0+1", "1.0.0+2", "1.0.0+10", "1.0.0+10.a", "1.0.0+b"},
        // Numbers of any length.
        {"1.0.0-9", "1.0.0-99999999999999999999999", "1.0.0-100000000000000000000000"},
    };
    // The positions serve as the expected answer: with i = 0 and j = 2 the comparison must say
    // less, with the two swapped greater, and with i equal to j equal. A new version must
    // therefore be inserted at its exact rank, and two versions that rank the same cannot share a
    // list.
    for (const auto& list : lists) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            for (std::size_t j = 0; j < list.size(); ++j) {
                EXPECT_EQ(compare_versions(v(list[i]), v(list[j])), i <=> j)
                    << list[i] << " vs " << list[j];
            }
        }
    }
}

TEST(EndpointAddress, ReplacesThePlaceholdersAndLeavesOtherAddressesAlone) {
    // {{target}} appears twice, so each occurrence has to be replaced, not just the first. The
    // version goes in with its pre-release part.
    EXPECT_EQ(endpoint_address("https://u.example/{{target}}/{{arch}}/{{bundle_type}}/"
                               "{{current_version}}/{{target}}.json",
                               v("1.2.3-rc.1")),
              "https://u.example/linux/x86_64/deb/1.2.3-rc.1/linux.json");
    EXPECT_EQ(endpoint_address("https://u.example/latest.json", v("1.0.0")),
              "https://u.example/latest.json");
}

TEST(Manifest, ReadsTheFieldsAndKeepsTheWholeText) {
    const Json raw = {
        {"version", "1.2.0"},
        {"notes", "Fixes"},
        {"pub_date", "2026-04-14T08:05:09.123Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", "https://u.example/b.deb"}, {"signature", "s2"}}},
          {"windows-x86_64", {{"url", "https://u.example/a.exe"}, {"signature", "s1"}}}}},
        {"extra", {1, 2}}};
    const auto m = read_manifest(raw.dump());
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version_text, "1.2.0");
    EXPECT_EQ(m->notes, "Fixes");
    EXPECT_EQ(m->pub_date, "2026-04-14T08:05:09.123Z");
    // The raw copy keeps what the reader has no field for, such as "extra" and the Windows entry.
    EXPECT_EQ(m->raw, raw);
    EXPECT_EQ(choose_package(*m), (Package{"https://u.example/b.deb", "s2"}));

    // A manifest without "platforms" carries its url and signature at the top level. A null
    // "notes" reads the same as an absent one, like the missing pub_date.
    const auto bare = read_manifest(
        R"({"version":"2.0.0","notes":null,"url":"https://u.example/p","signature":"s"})");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(bare->notes, std::nullopt);
    EXPECT_EQ(bare->pub_date, std::nullopt);
    EXPECT_EQ(choose_package(*bare), (Package{"https://u.example/p", "s"}));
}

TEST(Manifest, PrefersTheInstallerKindKeyAndFailsWithoutALinuxKey) {
    // Wraps a platforms object in an otherwise valid manifest. value() throws if the manifest is
    // refused, so a mistake in the setup cannot pass for a result of choose_package.
    const auto with = [](Json platforms) {
        return read_manifest(Json{{"version", "1.2.0"}, {"platforms", platforms}}.dump()).value();
    };
    const Json deb = {{"url", "https://u.example/a.deb"}, {"signature", "deb"}};
    const Json plain = {{"url", "https://u.example/a"}, {"signature", "plain"}};
    // Both keys are present and the more specific one, with the -deb suffix, wins; the next check
    // shows the plain key as the fallback.
    EXPECT_EQ(choose_package(with({{"linux-x86_64", plain}, {"linux-x86_64-deb", deb}}))->signature,
              "deb");
    EXPECT_EQ(choose_package(with({{"linux-x86_64", plain}}))->signature, "plain");
    // The manifest itself reads well, since it has packages for another system; only the choice
    // fails. The error names the keys in order of preference.
    EXPECT_EQ(choose_package(with({{"windows-x86_64-nsis", plain}, {"windows-x86_64", plain}})),
              std::unexpected(std::string("None of the platform keys `linux-x86_64-deb`, "
                                          "`linux-x86_64` was found in the manifest's `platforms` "
                                          "object")));
}

// The label also becomes the test's name through RowName, which turns "not JSON" into "not_JSON",
// so labels must stay distinct after that change. The text is a std::string because the deeply
// nested row is put together at run time.
struct BadManifest {
    const char* what;
    std::string text;
};

class ManifestRefuses : public testing::TestWithParam<BadManifest> {};

TEST_P(ManifestRefuses, WhatIsNotAManifest) {
    EXPECT_FALSE(read_manifest(GetParam().text)) << GetParam().what;
}

// Most rows spoil one thing in a manifest that would otherwise pass, so the refusal can be put
// down to that. In the last row the 100000 brackets are balanced and the JSON is well formed: the
// depth alone must cause an orderly refusal.
INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestRefuses,
    testing::Values(
        BadManifest{"not JSON", "<html>Not found</html>"}, BadManifest{"empty", ""},
        BadManifest{"an array", "[1]"},
        BadManifest{"no version", R"({"url":"https://u/p","signature":"s"})"},
        BadManifest{"version a number", R"({"version":2,"url":"https://u/p","signature":"s"})"},
        BadManifest{"version not semantic",
                    R"({"version":"1.2","url":"https://u/p","signature":"s"})"},
        BadManifest{"notes not text",
                    R"({"version":"1.2.0","notes":5,"url":"https://u/p","signature":"s"})"},
        BadManifest{"date not RFC 3339", R"({"version":"1.2.0","pub_date":"14 April 2026",)"
                                         R"("url":"https://u/p","signature":"s"})"},
        BadManifest{"no package at all", R"({"version":"1.2.0"})"},
        BadManifest{"platform without signature",
                    R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://u/p"}}})"},
        BadManifest{"platforms an array", R"({"version":"1.2.0","platforms":[]})"},
        BadManifest{"nested too deep",
                    R"({"version":"1.2.0","url":"https://u/p","signature":"s","x":)" +
                        std::string(100000, '[') + std::string(100000, ']') + "}"}),
    kestrel::testing::updater::RowName{});

TEST(Rfc3339, AcceptsDateTimesWithAZone) {
    // Accepted forms include a lower-case t or a space as separator, a fraction, second 60 as for
    // a leap second, and an offset of up to 23:59.
    for (const char* ok : {"2026-04-14T08:05:09Z", "2026-04-14t08:05:09.5+02:00",
                           "2026-12-31T23:59:60-23:59", "2026-04-14 08:05:09Z"}) {
        EXPECT_TRUE(is_rfc3339(ok)) << ok;
    }
    // Refused in turn: no time, no zone, month 13, hour 24, a point without digits, an offset
    // without its colon, and trailing text.
    for (const char* bad :
         {"2026-04-14", "2026-04-14T08:05:09", "2026-13-14T08:05:09Z", "2026-04-14T24:05:09Z",
          "2026-04-14T08:05:09.Z", "2026-04-14T08:05:09+0200", "2026-04-14T08:05:09Zjunk"}) {
        EXPECT_FALSE(is_rfc3339(bad)) << bad;
    }
}

}  // namespace
