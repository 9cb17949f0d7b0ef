// What a Debian package says it is, read from packages that dpkg-deb builds, and the Debian form
// of the version on offer that the package must carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugins/updater/deb_control.hpp"
#include "plugins/updater/package_identity.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace kestrel::testing::updater;
using kestrel::testing::unique_test_dir;
using testing::StartsWith;
using namespace vexil::updater;

// The span only borrows the string's bytes. A temporary argument lives until the full expression
// ends, so the nested calls below read valid memory; a span kept in a variable would need a string
// that outlives it.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class ControlOfEveryCompression : public testing::TestWithParam<const char*> {};

TEST_P(ControlOfEveryCompression, IsRead) {
    const auto deb = build_debian_package(
        unique_test_dir("deb-control"),
        {.version = "1.2.0~rc.1+b.5", .arch = "all", .compression = GetParam()});
    // The whole record is compared. The builder is given no name here, so "kestrelpad" is its
    // default.
    EXPECT_EQ(read_debian_control(bytes_of(deb)),
              (DebianControl{"kestrelpad", "1.2.0~rc.1+b.5", "all"}));
}

INSTANTIATE_TEST_SUITE_P(Members, ControlOfEveryCompression,
                         testing::Values("none", "gzip", "xz", "zstd"));

TEST(DebianControl, WhatHoldsNoControlDataIsRefused) {
    const std::string refused = "The update package's control data cannot be read: ";
    EXPECT_THAT(read_debian_control(bytes_of(debian_package(5000))).error(), StartsWith(refused));
    EXPECT_THAT(read_debian_control(bytes_of(ZipBuilder().add("a.deb", "x").build())).error(),
                StartsWith(refused));
}

struct VersionRow {
    const char* semver;
    const char* debian;  // empty: none
};

// The hyphen before the pre-release becomes `~`, which Debian sorts before the end of a version,
// so 1.2.0~rc.1 comes before 1.2.0. A hyphen inside the pre-release or the build part, as in
// 1.2.0-rc-1 or 1.2.0+build-7, leaves the version without a Debian form.
TEST(DebianVersion, PreReleasesSortBeforeTheReleaseAndBuildsStay) {
    for (const auto& [semver, debian] : {
             VersionRow{"1.2.0", "1.2.0"},
             VersionRow{"1.2.0-rc.1", "1.2.0~rc.1"},
             VersionRow{"1.2.0+build.7", "1.2.0+build.7"},
             VersionRow{"10.0.3-beta.2+exp.sha.5114f85", "10.0.3~beta.2+exp.sha.5114f85"},
             VersionRow{"1.2.0-rc-1", ""},
             VersionRow{"1.2.0+build-7", ""},
         }) {
        // The parse result is dereferenced unchecked, so each row needs a valid semantic version,
        // the refused ones included.
        const auto mapped = debian_version(*vexil::SemVer::parse(semver));
        if (*debian) {
            EXPECT_EQ(mapped, std::string(debian)) << semver;
        } else {
            EXPECT_THAT(mapped.error(), StartsWith(std::string("The offered version ") + semver +
                                                   " has no Debian form"));
        }
    }
}

}  // namespace
