/*
 * Reads the name, version and architecture of a Debian package from its bytes in memory, without
 * unpacking anything to disk. The data passes through three stages: the outer ar archive yields
 * the control member, that tar archive yields the control file, and its text yields the fields.
 * The two archive stages each copy out one entry under a size limit, and the next stage works on
 * that copy. The first failure ends the read, with a message that begins the same way at every
 * stage.
 */
#include "plugins/updater/deb_control.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

namespace vexil::updater {
namespace {

// A control member holds a few small files; anything near these sizes is not one of ours.
constexpr std::int64_t kMaxControlMember = 16 * 1024 * 1024;
// Counts unpacked bytes, since a small compressed member can expand to a far larger file.
constexpr std::int64_t kMaxControlFile = 1024 * 1024;

// Lets the pointer release the reader on every return path; archive_read_free also closes it.
struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

std::string unreadable(std::string_view why) {
    return fmt::format("The update package's control data cannot be read: {}", why);
}

// libarchive gives null when it has recorded no message, and a std::string must not be built from
// null.
std::string error_of(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown archive error";
}

// The current entry's data, refused when it is larger than `limit`.
std::expected<std::string, std::string> read_data(archive* a, archive_entry* entry,
                                                  std::int64_t limit, std::string_view what) {
    // A declared size over the limit is refused before any data is read. The size may also be
    // unset, so the loop below keeps its own count.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limit) {
        return std::unexpected(unreadable(fmt::format("{} is larger than {} bytes", what, limit)));
    }
    std::string data;
    std::array<char, 64 * 1024> buffer;
    while (true) {
        const auto n = archive_read_data(a, buffer.data(), buffer.size());
        // Negative values are libarchive's status codes, warnings included; zero marks the end of
        // the entry's data.
        if (n < 0) return std::unexpected(unreadable(error_of(a)));
        if (n == 0) return data;
        // Tested before appending, so `data` never exceeds the limit. With a limit of 1048576 and
        // 1048000 bytes held, 576 more fit and 577 do not.
        if (static_cast<std::int64_t>(data.size()) + n > limit) {
            return std::unexpected(
                unreadable(fmt::format("{} is larger than {} bytes", what, limit)));
        }
        data.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// The reader works on `data` in place, so the caller must keep that buffer alive and unchanged for
// as long as it uses the result. On failure the result is null and `error` holds the reason.
ArchivePtr open_memory(const void* data, std::size_t size, bool compressed_tar,
                       std::string& error) {
    ArchivePtr a(archive_read_new());
    if (!a) {
        error = "out of memory";
        return nullptr;
    }
    // Only decompressors built into the library: none of them may start another program.
    const bool supported = compressed_tar
                               ? archive_read_support_format_tar(a.get()) == ARCHIVE_OK &&
                                     archive_read_support_filter_gzip(a.get()) == ARCHIVE_OK &&
                                     archive_read_support_filter_xz(a.get()) == ARCHIVE_OK &&
                                     archive_read_support_filter_zstd(a.get()) == ARCHIVE_OK
                               : archive_read_support_format_ar(a.get()) == ARCHIVE_OK;
    // libarchive answers ARCHIVE_WARN for a filter it can offer only through an external program,
    // so insisting on ARCHIVE_OK is what keeps those out.
    if (!supported || archive_read_open_memory(a.get(), data, size) != ARCHIVE_OK) {
        error = error_of(a.get());
        return nullptr;
    }
    return a;
}

// The names match the filters enabled in `open_memory`. A member with another ending, such as
// "control.tar.bz2", is passed over, and the search then ends with "it has no control member".
bool is_control_member(std::string_view name) {
    if (name.ends_with('/')) name.remove_suffix(1);  // GNU ar's name terminator
    return name == "control.tar" || name == "control.tar.gz" || name == "control.tar.xz" ||
           name == "control.tar.zst";
}

// The control member's bytes: the ar archive must begin with "debian-binary", as dpkg requires.
std::expected<std::string, std::string> control_member(std::span<const std::uint8_t> deb) {
    std::string error;
    const auto a = open_memory(deb.data(), deb.size(), false, error);
    if (!a) return std::unexpected(unreadable(error));
    archive_entry* entry = nullptr;
    for (bool first = true;; first = false) {
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF) return std::unexpected(unreadable("it has no control member"));
        // A warning ends the read as well; an entry is used only after ARCHIVE_OK.
        if (status != ARCHIVE_OK) return std::unexpected(unreadable(error_of(a.get())));
        // The pathname can be null, which becomes an empty name. The view points into the entry,
        // so it holds only until the next header is read.
        const std::string_view name =
            archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        if (first && name != "debian-binary" && name != "debian-binary/") {
            return std::unexpected(unreadable("it does not begin with debian-binary"));
        }
        // The first match is returned, so a second control member would not be looked at.
        if (is_control_member(name)) {
            return read_data(a.get(), entry, kMaxControlMember, "the control member");
        }
    }
}

// The control file inside the control member.
std::expected<std::string, std::string> control_file(const std::string& member) {
    std::string error;
    const auto a = open_memory(member.data(), member.size(), true, error);
    if (!a) return std::unexpected(unreadable(error));
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF) return std::unexpected(unreadable("it has no control file"));
        if (status != ARCHIVE_OK) return std::unexpected(unreadable(error_of(a.get())));
        std::string_view name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        // Entries may be stored as "./control" or "control"; both reach the comparison in the same
        // form.
        if (name.starts_with("./")) name.remove_prefix(2);
        if (name != "control") continue;
        // A directory or a link of that name has no contents of its own to read.
        if (archive_entry_filetype(entry) != AE_IFREG) {
            return std::unexpected(unreadable("its control file is not a regular file"));
        }
        return read_data(a.get(), entry, kMaxControlFile, "the control file");
    }
}

// Sizes are compared first because std::equal reads as many characters from `b` as `a` has. The
// casts are needed because std::tolower is undefined for negative values.
bool same_field(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// For "  1.2 " the first kept index is 2 and the last is 4, so 3 characters remain. Text of blanks
// alone gives an empty view. The result points into the argument.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The fields wanted from the control file's one paragraph ("Name: value" lines; lines that
// begin with a blank continue the field before and are not needed here). Field names compare
// without regard to case; a field given twice is refused rather than guessed at.
std::expected<DebianControl, std::string> read_fields(std::string_view text) {
    // `found` and `names` run in parallel: index i ties a value to its field, and the return at
    // the end relies on the same order.
    std::array<std::optional<std::string>, 3> found;
    constexpr std::array<std::string_view, 3> names = {"Package", "Version", "Architecture"};
    while (!text.empty()) {
        const auto end = text.find('\n');
        // A last line without a newline is read too: `substr` then takes all that is left, and
        // `text` becomes empty, which ends the loop.
        const auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // This also ensures that `line.front()` below has a character to look at. If the very
        // first line is blank, no field is found and the check after the loop fails.
        if (trimmed(line).empty()) break;  // the end of the paragraph
        if (line.front() == ' ' || line.front() == '\t') continue;
        // The first colon splits the line, so "Version: 1:2.0" keeps its epoch and gives the value
        // "1:2.0".
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return std::unexpected(unreadable("its control file has a line that is no field"));
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!same_field(line.substr(0, colon), names[i])) continue;
            if (found[i]) {
                return std::unexpected(
                    unreadable(fmt::format("its control file names {} twice", names[i])));
            }
            // An empty value is stored too, so a repeated field is still noticed; the check after
            // the loop then refuses the empty one.
            found[i] = std::string(trimmed(line.substr(colon + 1)));
        }
    }
    // The field reported is the first one missing in the order of `names`, whatever the order in
    // the file.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!found[i] || found[i]->empty()) {
            return std::unexpected(
                unreadable(fmt::format("its control file has no {} field", names[i])));
        }
    }
    return DebianControl{std::move(*found[0]), std::move(*found[1]), std::move(*found[2])};
}

}  // namespace

// The fields are copied out as strings, so the result does not depend on `member` or `file`, which
// end with this call.
std::expected<DebianControl, std::string> read_debian_control(std::span<const std::uint8_t> deb) {
    const auto member = control_member(deb);
    if (!member) return std::unexpected(member.error());
    const auto file = control_file(*member);
    if (!file) return std::unexpected(file.error());
    return read_fields(*file);
}

}  // namespace vexil::updater
