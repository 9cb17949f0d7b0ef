/*
 * Runs the updater's zip unpacking and its installer check on archives and packages built in
 * memory. A string of bytes is viewed as a span and unpacked into a fresh folder under small
 * limits; the result is either the list of files written or a refusal text. Hostile archives must
 * be refused without a trace outside the target folder. The package check is fed changed headers
 * and also a package made by the real dpkg-deb.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "plugins/updater/installer_format.hpp"
#include "plugins/updater/zip_unpack.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace kestrel::testing::updater;
using kestrel::testing::read_file;
using kestrel::testing::unique_test_dir;
using vexil::updater::unpack_zip;

// A view, not a copy: the string must outlive the span. A temporary passed within a single call is
// fine, as it lives until the end of that full expression.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// At most 1048576 bytes unpacked and 16 entries, small enough for the rows below to exceed them
// with little data.
const vexil::updater::UnpackLimits kLimits{1024 * 1024, 16};

TEST(ZipUnpack, WritesFilesAndFoldersAsPrivateFiles) {
    const auto dir = unique_test_dir("unpack");
    const auto archive = ZipBuilder()
                             .add("docs/", "")
                             .add("docs/readme.txt", "hello")
                             .add("deep/er/app.deb", debian_package(3000), S_IFREG | 0755)
                             .build();
    ASSERT_TRUE(vexil::updater::looks_like_zip(bytes_of(archive)));
    const auto files = unpack_zip(bytes_of(archive), dir, kLimits);
    ASSERT_TRUE(files) << files.error();
    // Files only, in archive order: the entry "docs/" makes a folder but is not listed. The
    // folders "deep/er" have no entry of their own and are made on the way.
    EXPECT_EQ(*files, (std::vector<fs::path>{dir / "docs/readme.txt", dir / "deep/er/app.deb"}));
    EXPECT_EQ(read_file(dir / "deep/er/app.deb"), debian_package(3000));
    // The archive asks for 0755 and the file gets 0600, so the archive's mode bits do not decide
    // who may read or run it.
    EXPECT_EQ(fs::status(dir / "deep/er/app.deb").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

struct Hostile {
    const char* what;
    std::string archive;
    const char* reason;  // the end of the refusal text
};

class ZipUnpackRefuses : public testing::TestWithParam<Hostile> {};

TEST_P(ZipUnpackRefuses, AndWritesNothingOutsideItsFolder) {
    const auto root = unique_test_dir("unpack-hostile");
    // The target lies one level below the root, so an entry such as "../evil.deb" would land where
    // the listing at the end can see it.
    const auto target = root / "target";
    fs::create_directories(target);
    const auto result = unpack_zip(bytes_of(GetParam().archive), target, kLimits);
    ASSERT_FALSE(result) << GetParam().what;
    EXPECT_TRUE(result.error().starts_with("The update archive cannot be unpacked: "))
        << result.error();
    EXPECT_TRUE(result.error().ends_with(GetParam().reason)) << result.error();
    // Files unpacked before the refusal may stay inside the target; only names outside it fail the
    // test.
    for (const auto& name : tree(root)) EXPECT_TRUE(name.starts_with("target")) << name;
}

const std::string kDeb = debian_package(100);

// The second row puts a good entry first, so a bad one must be caught later in the archive too. In
// the size row each file has 614400 bytes and fits alone, but the two make 1228800, over 1048576:
// the limit holds for the sum.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZipUnpackRefuses,
    testing::Values(Hostile{"parent entry", ZipBuilder().add("../evil.deb", kDeb).build(),
                            "the entry \"../evil.deb\" leaves its folder"},
                    Hostile{"parent inside",
                            ZipBuilder().add("ok.txt", "x").add("a/../../evil.deb", kDeb).build(),
                            "the entry \"a/../../evil.deb\" leaves its folder"},
                    Hostile{"absolute", ZipBuilder().add("/tmp/evil.deb", kDeb).build(),
                            "the entry \"/tmp/evil.deb\" leaves its folder"},
                    Hostile{"backslashes", ZipBuilder().add("..\\evil.deb", kDeb).build(),
                            "the entry \"..\\evil.deb\" leaves its folder"},
                    Hostile{"symbolic link",
                            ZipBuilder().add("link", "/etc/passwd", S_IFLNK | 0777).build(),
                            "the entry \"link\" is a link or special file"},
                    Hostile{"fifo", ZipBuilder().add("pipe", "", S_IFIFO | 0600).build(),
                            "the entry \"pipe\" is a link or special file"},
                    Hostile{"too large unpacked",
                            ZipBuilder()
                                .add("a.bin", std::string(600 * 1024, '\0'))
                                .add("b.bin", std::string(600 * 1024, '\0'))
                                .build(),
                            "it unpacks to more than 1048576 bytes"},
                    Hostile{"too many entries",
                            [] {
                                ZipBuilder b;
                                // Seventeen entries, one more than the limit allows.
                                for (int i = 0; i < 17; ++i) b.add("f" + std::to_string(i), "x");
                                return b.build();
                            }(),
                            "it holds more than 16 entries"},
                    Hostile{"a file where a folder is",
                            ZipBuilder().add("a/", "").add("a", kDeb).build(), "File exists"},
                    Hostile{"not a zip", "PK\x03\x04 but nothing else", "Not a zip archive"}),
    RowName{});

TEST(ZipUnpack, RefusesAnEntryThatUnpacksToMoreThanItDeclares) {
    // A zip bomb whose header under-states the entry's size: the size field of the central
    // directory is rewritten after the archive is built.
    auto archive = ZipBuilder().add("bomb.bin", std::string(200000, '\0')).build();
    // Searched from the end, where the central directory lies; with one entry this is its only
    // header.
    const auto central = archive.rfind("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // Uncompressed size at offset 24 of the central entry, also in the local header at 22.
    for (const auto at : {central + 24, std::size_t{22}}) {
        // The field is four bytes, lowest first, so 10 and three zeros declare 10 bytes instead of
        // 200000. Both headers get the same value, so a difference between them cannot be what
        // causes the refusal.
        archive[at] = 10;
        archive[at + 1] = archive[at + 2] = archive[at + 3] = 0;
    }
    const auto dir = unique_test_dir("unpack-bomb");
    const auto result = unpack_zip(bytes_of(archive), dir, kLimits);
    ASSERT_FALSE(result);
    // Output may not pass the declared size. The cut-off file is expected to be there: file_size
    // throws if it is missing.
    EXPECT_LE(fs::file_size(dir / "bomb.bin"), 10u);
}

TEST(InstallerFormat, AcceptsDebianPackagesOnly) {
    // 68 bytes are the shortest accepted here: the archive's 8-byte signature and one 60-byte
    // member header.
    EXPECT_TRUE(vexil::updater::is_debian_package(bytes_of(debian_package(68))));
    auto gnu = debian_package(100);
    // The member name starts at offset 8 and "debian-binary" has 13 characters, so this puts the
    // closing slash of the GNU name form right behind it.
    gnu.replace(8 + 13, 1, "/");
    EXPECT_TRUE(vexil::updater::is_debian_package(bytes_of(gnu)));

    const auto refused = [](std::string bytes) {
        return !vexil::updater::is_debian_package(bytes_of(bytes));
    };
    EXPECT_TRUE(refused(""));
    EXPECT_TRUE(refused(debian_package(68).substr(0, 67)));      // header cut short
    EXPECT_TRUE(refused("MZ" + debian_package(100).substr(2)));  // a Windows program
    EXPECT_TRUE(refused(std::string(debian_package(100)).replace(8, 13, "control.tar.x")));
    // Fills the whole 16-byte name field, so a check of the first 13 characters alone would
    // wrongly accept it.
    EXPECT_TRUE(refused(std::string(debian_package(100)).replace(8, 16, "debian-binaryXYZ")));
    EXPECT_TRUE(refused(std::string(debian_package(100)).replace(66, 2, "  ")));  // no "`\n"
    EXPECT_TRUE(refused(ZipBuilder().add("a.deb", kDeb).build()));
}

TEST(InstallerFormat, AcceptsAPackageThatDpkgBuilds) {
    const auto dir = unique_test_dir("dpkg-built");
    fs::create_directories(dir / "root/DEBIAN");
    write_file(dir / "root/DEBIAN/control",
               "Package: probe\nVersion: 1.0\nArchitecture: all\nMaintainer: t <t@t>\n"
               "Description: probe\n");
    // Needs dpkg-deb on the machine. The option records root as owner, so the test itself need not
    // run as root.
    sh("dpkg-deb --root-owner-group --build " + (dir / "root").string() + " " +
       (dir / "probe.deb").string() + " >/dev/null");
    EXPECT_TRUE(vexil::updater::is_debian_package(bytes_of(read_file(dir / "probe.deb"))));
}

}  // namespace
