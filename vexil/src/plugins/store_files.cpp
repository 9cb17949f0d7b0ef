/*
 * Keeps a text per key as a file with a header, in two generations, so that an interrupted write
 * does not cost the last sound text. write_copy() puts the new text into a temporary file, makes
 * the current file also the previous one, then renames the temporary file over the current one.
 * read_copy() tries the current file, then the previous one, and takes the first that
 * verify_copy() accepts. The order of steps in write_copy() matters: a name that readers use is
 * replaced by a rename and not written in place.
 */
#include "plugins/store_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "fd.hpp"
#include "plugins/store_format.hpp"

namespace vexil::store {
namespace {

namespace fs = std::filesystem;

// Call it straight after the failing system call, before another call can change errno.
std::string failed(std::string_view what, const fs::path& path) {
    return fmt::format("{} {}: {}", what, path.string(), errno_text());
}

std::expected<void, std::string> make_folder(const fs::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    if (ec) {
        return std::unexpected(fmt::format("cannot create the folder {}: {}",
                                           folder.parent_path().string(), ec.message()));
    }
    // Owner-only access applies to this last folder when it is made here; an existing folder keeps
    // its own mode.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(failed("cannot create the folder", folder));
    return {};
}

std::expected<void, std::string> remove_stale(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(failed("cannot remove the stale temporary file", path));
    return {};
}

// The new generation under the temporary name, on disk. The reason alone on a failed write,
// as that is what the user must act on (a full disk).
std::expected<void, std::string> write_temporary(const fs::path& path, std::uint64_t generation,
                                                 std::string_view text) {
    if (auto removed = remove_stale(path); !removed) return removed;
    // O_EXCL insists on a new file, so mode 0600 applies and no old bytes remain. It would fail on
    // a file left by an interrupted write, hence the removal first.
    const Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return std::unexpected(failed("cannot create the temporary file", path));
    const std::string header = copy_header(generation, text);
    for (const std::string_view part : {std::string_view(header), text}) {
        if (auto written = write_all(fd.get(), std::span(part.data(), part.size())); !written) {
            return written;
        }
    }
    // Must come before the rename in write_copy(): otherwise a power cut could leave the current
    // name on a file whose data never reached the disk.
    if (::fsync(fd.get()) != 0) return std::unexpected(errno_text());
    return {};
}

// The current file also becomes the previous one, through a second name renamed into place, so
// that neither name is ever without a complete file. Nothing to keep when there is no current.
std::expected<void, std::string> keep_previous(const CopyPaths& paths) {
    if (auto removed = remove_stale(paths.previous_temporary); !removed) return removed;
    // A hard link adds a name without copying the data or taking the current name away.
    if (::link(paths.current.c_str(), paths.previous_temporary.c_str()) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(failed("cannot link the current copy to", paths.previous_temporary));
    }
    if (::rename(paths.previous_temporary.c_str(), paths.previous.c_str()) != 0) {
        auto error = failed("cannot keep the previous copy as", paths.previous);
        ::unlink(paths.previous_temporary.c_str());
        return std::unexpected(std::move(error));
    }
    return {};
}

// A rename changes the folder and not the file, so the folder needs its own fsync for the new
// names to survive a power cut.
std::expected<void, std::string> sync_folder(const fs::path& folder) {
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        return std::unexpected(failed("cannot sync the folder", folder));
    return {};
}

// The whole file; none when it does not exist.
std::expected<std::optional<std::string>, std::string> read_whole(const fs::path& path) {
    // A symbolic link at the path fails, and O_NONBLOCK keeps a FIFO without a writer from holding
    // up the open.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(errno_text());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno_text());
    if (!S_ISREG(st.st_mode)) return std::unexpected("not a regular file");
    constexpr std::size_t kLimit = kMaxHeaderBytes + kMaxTextBytes;
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(st.st_size) > kLimit)
        return std::unexpected(fmt::format("{} bytes, more than a copy can hold", st.st_size));
    // One byte more than its size, so that a file that grew since shows as too long.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const auto n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text());
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// A current file that is not a sound copy must not become the previous one: the previous file
// may be the only sound copy left. It is kept under a name of its own, for whoever wants to
// look at it, and the previous file stays as it is.
std::expected<void, std::string> set_aside_damaged(const CopyPaths& paths) {
    auto file = read_whole(paths.current);
    // No current file means nothing to set aside. One that cannot be read goes on to the rename,
    // like one that verify_copy() refuses. The rename replaces an earlier damaged file.
    if (file && !*file) return {};
    if (file && verify_copy(**file)) return {};
    if (::rename(paths.current.c_str(), paths.damaged.c_str()) != 0)
        return std::unexpected(failed("cannot set the damaged copy aside as", paths.damaged));
    return {};
}

}  // namespace

CopyPaths copy_paths(const fs::path& folder, std::string_view key) {
    // The key `notes` gives `notes.copy`, `notes.copy.previous` and so on. CopyPaths is filled by
    // position, so this order must match its fields.
    const std::string base(key);
    return {folder / (base + ".copy"), folder / (base + ".copy.previous"),
            folder / (base + ".copy.tmp"), folder / (base + ".copy.previous.tmp"),
            folder / (base + ".copy.damaged")};
}

std::expected<void, std::string> write_copy(const fs::path& folder, std::string_view key,
                                            std::uint64_t generation, std::string_view text,
                                            bool current_is_ours) {
    const auto paths = copy_paths(folder, key);
    const auto fail = [&](const std::string& reason) {
        return std::unexpected(
            fmt::format("cannot write the copy {}: {}", paths.current.string(), reason));
    };
    if (auto made = make_folder(folder); !made) return fail(made.error());
    if (auto written = write_temporary(paths.temporary, generation, text); !written) {
        ::unlink(paths.temporary.c_str());
        return fail(written.error());
    }
    // When the caller vouches for the current file, it is not read again before it becomes the
    // previous one. Once a file is set aside there is no current one until the last rename, and
    // read_copy() falls back on the previous.
    if (!current_is_ours) {
        if (auto aside = set_aside_damaged(paths); !aside) {
            ::unlink(paths.temporary.c_str());
            return fail(aside.error());
        }
    }
    // With generation 7 current and 6 previous, writing 8 makes both names stand for 7 here; the
    // rename below then leaves 8 and 7.
    if (auto kept = keep_previous(paths); !kept) {
        ::unlink(paths.temporary.c_str());
        return fail(kept.error());
    }
    if (::rename(paths.temporary.c_str(), paths.current.c_str()) != 0) {
        const auto reason = failed("cannot rename the temporary file", paths.temporary);
        ::unlink(paths.temporary.c_str());
        return fail(reason);
    }
    // A failure here is reported although the new copy already stands under the current name.
    if (auto synced = sync_folder(folder); !synced) return fail(synced.error());
    return {};
}

CopyReading read_copy(const fs::path& folder, std::string_view key) {
    const auto paths = copy_paths(folder, key);
    CopyReading reading;
    for (const bool previous : {false, true}) {
        const auto& path = previous ? paths.previous : paths.current;
        const auto problem = [&](std::string_view reason) {
            reading.problems.push_back(
                fmt::format("cannot read the copy {}: {}", path.string(), reason));
        };
        auto file = read_whole(path);
        if (file && !*file) continue;
        // Set before the file is known to be sound, so the caller can tell that no file exists
        // from files that are all unusable.
        reading.any_file = true;
        if (!file) {
            problem(file.error());
            continue;
        }
        const auto layout = verify_copy(**file);
        if (!layout) {
            problem(layout.error());
            continue;
        }
        auto& text = **file;
        text.erase(0, layout->text_offset);
        reading.found = FoundCopy{layout->generation, previous, std::move(text)};
        // A sound current file ends the search without the previous one being opened. Problems
        // noted in the first round stay beside a copy found in the second.
        break;
    }
    return reading;
}

}  // namespace vexil::store
