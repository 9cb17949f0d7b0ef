#include "plugins/updater/stale_downloads.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "plugins/updater/file_io.hpp"

namespace vexil::updater {
namespace {

// Deeper than any folder the updater makes (an unpacked archive's paths included).
constexpr int kMaxDepth = 64;

struct DirClose {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirClose>;

bool updater_name(std::string_view name) {
    if (!name.starts_with(kUpdateDirPrefix)) return false;
    name.remove_prefix(kUpdateDirPrefix.size());
    return name.size() == 6 && std::ranges::all_of(name, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

bool ours(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// Removes everything in the open folder `fd`, which it takes over. Every name is looked at
// where it is, relative to its folder's descriptor, so a link is removed itself and never
// followed, whatever it points at.
bool empty_folder(Fd fd, int depth) {
    DirPtr dir(::fdopendir(fd.get()));
    if (!dir) return false;
    (void)fd.release();  // the folder stream closes it now
    const int at = ::dirfd(dir.get());
    bool emptied = true;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            emptied = ::unlinkat(at, entry->d_name, 0) == 0 && emptied;
            continue;
        }
        Fd sub(::openat(at, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        emptied = depth < kMaxDepth && sub.get() >= 0 && empty_folder(std::move(sub), depth + 1) &&
                  ::unlinkat(at, entry->d_name, AT_REMOVEDIR) == 0 && emptied;
    }
    return emptied;
}

}  // namespace

std::size_t remove_stale_downloads(const std::filesystem::path& root,
                                   std::chrono::system_clock::duration max_age) {
    const DirPtr dir(::opendir(root.c_str()));
    if (!dir) return 0;
    const int at = ::dirfd(dir.get());
    const auto oldest =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(
            std::chrono::system_clock::now() - max_age));
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!updater_name(entry->d_name)) continue;
        struct stat named {};
        if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !ours(named) ||
            named.st_mtim.tv_sec >= oldest) {
            continue;
        }
        // The folder opened is the one looked at: the same file, still ours.
        Fd fd(::openat(at, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino || !ours(opened)) {
            continue;
        }
        if (empty_folder(std::move(fd), 1) && ::unlinkat(at, entry->d_name, AT_REMOVEDIR) == 0) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace vexil::updater
