/*
 * Unpacks a zip archive held in memory into a folder, within bounds on entry count and total size.
 * unpack_zip works in two passes: read_entry first checks every entry's name, encryption and file
 * type while the declared sizes are added up, and only then do make_folders and write_entry touch
 * the disk. The second pass holds the real output to the declared sizes and to a byte budget
 * shared by all entries. Failures come back as text, and nothing here removes files written before
 * one.
 */
#include "plugins/updater/zip_unpack.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <memory>
#include <string_view>

#include "plugins/updater/file_io.hpp"

namespace vexil::updater {
namespace {

// The archive is only read, so it is discarded rather than closed by the call that would write
// changes.
struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipClose>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

std::string refused(std::string_view why) {
    return fmt::format("The update archive cannot be unpacked: {}", why);
}

// A relative name whose parts stay below the folder; directories end in "/".
bool safe_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) {
        return false;
    }
    // Only one slash is taken off: "a/b/" is checked as "a/b", while "a//" still fails on its
    // empty part.
    if (name.ends_with('/')) name.remove_suffix(1);
    while (true) {
        const auto slash = name.find('/');
        const auto part = name.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        name.remove_prefix(slash + 1);
    }
}

struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    std::uint64_t size = 0;
    bool directory = false;
};

std::expected<Entry, std::string> read_entry(zip_t* zip, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The raw flag gives the name's bytes as stored, without conversion, so the check and the path
    // use the same bytes.
    if (zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE)) {
        return std::unexpected(refused(zip_strerror(zip)));
    }
    // The size is only what the archive declares; write_entry holds the data to it.
    Entry e{index, st.name, st.size, std::string_view(st.name).ends_with('/')};
    if (!safe_name(e.name)) {
        return std::unexpected(refused(fmt::format("the entry \"{}\" leaves its folder", e.name)));
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        return std::unexpected(refused(fmt::format("the entry \"{}\" is encrypted", e.name)));
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // Unix archives keep the file mode in the upper 16 bits. A mode without type bits counts
        // as a plain entry; links, devices and the like are refused.
        const auto mode = static_cast<mode_t>(attributes >> 16);
        const bool plain = (mode & S_IFMT) == 0 || S_ISREG(mode) || S_ISDIR(mode);
        if (!plain) {
            return std::unexpected(
                refused(fmt::format("the entry \"{}\" is a link or special file", e.name)));
        }
        if (S_ISDIR(mode)) e.directory = true;
    }
    return e;
}

// Makes a folder for each part that a slash follows: "a/b/c.txt" makes a and a/b, and "a/b/" makes
// the same two. A folder that exists is fine, as entries share parents; target itself must exist
// already.
std::expected<void, std::string> make_folders(const std::filesystem::path& target,
                                              std::string_view name) {
    std::filesystem::path dir = target;
    std::size_t start = 0;
    while (true) {
        const auto slash = name.find('/', start);
        if (slash == std::string_view::npos) return {};
        dir /= std::string(name.substr(start, slash - start));
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            return std::unexpected(refused(fmt::format("{}: {}", dir.string(), errno_text())));
        }
        start = slash + 1;
    }
}

std::expected<void, std::string> write_entry(zip_t* zip, const Entry& e,
                                             const std::filesystem::path& path,
                                             std::uint64_t& budget) {
    ZipFilePtr in(zip_fopen_index(zip, e.index, 0));
    if (!in) return std::unexpected(refused(zip_strerror(zip)));
    auto out = create_private_file(path);
    if (!out) return std::unexpected(refused(out.error()));
    std::array<char, 64 * 1024> buffer;
    std::uint64_t written = 0;
    while (true) {
        const auto n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) return std::unexpected(refused(zip_file_strerror(in.get())));
        if (n == 0) break;
        const auto count = static_cast<std::uint64_t>(n);
        written += count;
        // Tested before the write, so no byte beyond the declared size or the shared budget
        // reaches the file.
        if (written > e.size || count > budget) {
            return std::unexpected(
                refused(fmt::format("the entry \"{}\" unpacks to more than it declares", e.name)));
        }
        budget -= count;
        if (auto ok = write_all(out->get(), {buffer.data(), count}); !ok) {
            return std::unexpected(refused(ok.error()));
        }
    }
    return {};
}

}  // namespace

bool looks_like_zip(std::span<const std::uint8_t> data) {
    constexpr std::array<std::uint8_t, 4> local{'P', 'K', 3, 4};
    // An archive without entries starts directly with its end record.
    constexpr std::array<std::uint8_t, 4> empty{'P', 'K', 5, 6};
    return data.size() >= 4 && (std::equal(local.begin(), local.end(), data.begin()) ||
                                std::equal(empty.begin(), empty.end(), data.begin()));
}

std::expected<std::vector<std::filesystem::path>, std::string> unpack_zip(
    std::span<const std::uint8_t> archive, const std::filesystem::path& target,
    const UnpackLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads archive in place, so it must stay
    // alive until zip is gone.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) {
        // The text belongs to error, so it is copied before error is released.
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return std::unexpected(refused(text));
    }
    ZipPtr zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        // The opened archive takes over source only on success, so here it must be freed by hand.
        zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return std::unexpected(refused(text));
    }
    zip_error_fini(&error);

    const auto count = zip_get_num_entries(zip.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.entries) {
        return std::unexpected(
            refused(fmt::format("it holds more than {} entries", limits.entries)));
    }
    // Every entry is checked, and the declared sizes added up, before anything is written.
    std::vector<Entry> entries;
    std::uint64_t declared = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        auto e = read_entry(zip.get(), i);
        if (!e) return std::unexpected(e.error());
        // Subtracting cannot wrap, because declared never exceeds the limit, while adding first
        // could. With a limit of 100 and 70 declared, a size of 31 is refused and 30 fits.
        if (e->size > limits.total_bytes - declared) {
            return std::unexpected(
                refused(fmt::format("it unpacks to more than {} bytes", limits.total_bytes)));
        }
        declared += e->size;
        entries.push_back(std::move(*e));
    }

    std::vector<std::filesystem::path> files;
    // Counts down the bytes really unpacked, from the same limit.
    std::uint64_t budget = limits.total_bytes;
    for (const auto& e : entries) {
        if (auto ok = make_folders(target, e.name); !ok) return std::unexpected(ok.error());
        // Directory entries hold no data and are left out of the returned list.
        if (e.directory) continue;
        const auto path = target / e.name;
        if (auto ok = write_entry(zip.get(), e, path, budget); !ok) {
            return std::unexpected(ok.error());
        }
        files.push_back(path);
    }
    return files;
}

}  // namespace vexil::updater
