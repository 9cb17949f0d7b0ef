// The clearing of old download folders: only what the updater itself could have left is removed,
// and nothing is reached through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "plugins/updater/stale_downloads.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace kestrel::testing::updater;
using kestrel::testing::unique_test_dir;

// Sets access and modification time two days back, well past the 24 hours used below. A link is
// aged itself, not its target. Adding an entry to a folder renews its modification time, so call
// this after the folder is filled.
void make_old(const fs::path& path) {
    const timespec two_days_ago{::time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {two_days_ago, two_days_ago};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

fs::path private_folder(const fs::path& path, fs::perms perms = fs::perms::owner_all) {
    fs::create_directories(path);
    // Set explicitly, since the mode that create_directories leaves depends on the umask. Only the
    // last folder of the path is changed.
    fs::permissions(path, perms);
    return path;
}

TEST(StaleDownloads, OnlyOldPrivateFoldersOfTheUpdatersPatternAreRemoved) {
    const auto dir = unique_test_dir("stale-downloads");
    const auto root = private_folder(dir / "tmp");
    // Something outside that a link in a removed folder points at: it must stay.
    const auto outside = private_folder(dir / "outside");
    write_file(outside / "keep.txt", "keep");

    const auto removed = private_folder(root / "vexil-update-Ab12Cd");
    write_file(removed / "update.deb", "installer");
    private_folder(removed / "unpacked/dist");
    write_file(removed / "unpacked/dist/app.deb", "x");
    fs::create_directory_symlink(outside, removed / "unpacked/link");
    fs::create_symlink(outside / "keep.txt", removed / "file-link");
    make_old(removed / "unpacked/dist");
    // Last of all, because everything put into the folder above made it young again.
    make_old(removed);

    // Never aged, so its age alone must save it. The entries after it are old and differ in one
    // other point each: the prefix, seven characters after the dash where the removed one has six,
    // mode 0755, a link, a plain file.
    const auto young = private_folder(root / "vexil-update-Ef34Gh");
    const auto foreign_name = private_folder(root / "other-update-Ij56Kl");
    const auto long_name = private_folder(root / "vexil-update-Ij56Kl7");
    const auto other_mode =
        private_folder(root / "vexil-update-Mn78Op",
                       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    const auto old_target = private_folder(dir / "target");
    // The target is old and private too, so the link cannot be spared merely because its target is
    // young.
    make_old(old_target);
    const auto link = root / "vexil-update-Qr90St";
    fs::create_directory_symlink(old_target, link);
    const auto file = root / "vexil-update-Uv12Wx";
    write_file(file, "not a folder");
    for (const auto& p : {foreign_name, long_name, other_mode, link, file}) make_old(p);

    EXPECT_EQ(vexil::updater::remove_stale_downloads(root, std::chrono::hours(24)), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(removed)));
    // symlink_status looks at the link itself, so a link that survived while its target was
    // deleted would still count here; the target is checked separately below.
    for (const auto& p : {young, foreign_name, long_name, other_mode, link, file}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
    }
    EXPECT_TRUE(fs::is_directory(old_target));
    EXPECT_EQ(kestrel::testing::read_file(outside / "keep.txt"), "keep");
}

}  // namespace
