/*
 * Keeps start-at-login entries as desktop files in an autostart folder, one file per name. The
 * file itself is the run entry, and the approval value is not stored as bytes but translated to
 * and from two keys inside the file. Setting an entry or its approval reads the whole file, edits
 * its lines through DesktopFile and puts the new text in place by renaming. An approval can be set
 * only once the entry exists.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "vexil/autostart.hpp"

namespace vexil {
namespace fs = std::filesystem;

namespace {

// The approval value a switched-off entry reads as: its last eight bytes are not all zero.
constexpr std::array<std::uint8_t, 12> kSwitchedOff = {0x03, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0};

constexpr std::string_view kGroup = "[Desktop Entry]";
// Either mark alone switches an entry off: Hidden=true or X-GNOME-Autostart-enabled=false.
constexpr std::string_view kHidden = "Hidden";
constexpr std::string_view kGnomeEnabled = "X-GNOME-Autostart-enabled";

std::string system_text(const std::error_code& ec) {
    return fmt::format("{} (os error {})", ec.message(), ec.value());
}
std::string system_text(int err) {
    return system_text(std::error_code(err, std::generic_category()));
}

// Carriage returns are dropped at the end only, so that lines from a file with CRLF endings
// compare like plain ones.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A desktop entry's string escapes, applied after Exec quoting.
std::string escape_string(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The lines of a desktop entry file, edited only inside its [Desktop Entry] group so that
// anything else the file holds is kept.
class DesktopFile {
  public:
    explicit DesktopFile(std::string_view text) {
        // Lines are kept without their line feeds. text() puts one after each, so a last line that
        // lacked it gains one.
        std::istringstream in{std::string(text)};
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
        const auto is_group = [](const std::string& l) { return trim(l) == kGroup; };
        if (std::ranges::none_of(lines_, is_group)) {
            // The group comes before any other; comments at the top stay on top.
            const auto at = std::ranges::find_if(
                lines_, [](const std::string& l) { return trim(l).starts_with('['); });
            // If there is no group at all, the position is the end, so empty text becomes just the
            // header. From here on lines_ holds the header that group() relies on.
            lines_.insert(at, std::string(kGroup));
        }
    }

    std::optional<std::string> get(std::string_view key) const {
        const auto [first, last] = group();
        for (auto i = first; i < last; ++i) {
            if (auto value = value_of(lines_[i], key)) return std::string(*value);
        }
        return std::nullopt;
    }

    void set(std::string_view key, std::string_view value) {
        // The value is written as given, so the caller must have escaped it: a raw line feed would
        // split the entry in two.
        const std::string line = fmt::format("{}={}", key, value);
        auto [first, last] = group();
        for (auto i = first; i < last; ++i) {
            if (value_of(lines_[i], key)) {
                lines_[i] = line;
                return;
            }
        }
        // The end of the group is just before the next group's header, so the new key still
        // belongs to this group.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last), line);
    }

    void erase(std::string_view key) {
        const auto [first, last] = group();
        // Goes backwards so that erasing a line does not shift those still to be checked. Repeats
        // go too, as get would otherwise find the next one.
        for (auto i = last; i > first; --i) {
            if (value_of(lines_[i - 1], key))
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
    }

    std::string text() const {
        std::string out;
        for (const auto& line : lines_) out += line + '\n';
        return out;
    }

  private:
    static std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
        // Only the first equals sign splits the line: "Exec = a=b" gives the value "a=b". The
        // whole left side must equal the key, so the comment line "#Hidden=true" does not match
        // Hidden.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != key) return std::nullopt;
        return trim(line.substr(eq + 1));
    }

    // The body of the [Desktop Entry] group as [first, last) line indexes.
    std::pair<std::size_t, std::size_t> group() const {
        const auto start =
            std::ranges::find_if(lines_, [](const std::string& l) { return trim(l) == kGroup; });
        // The constructor made sure that the header exists. With it at index 0 and another group's
        // header at index 3, the result is [1, 3).
        const auto first = static_cast<std::size_t>(start - lines_.begin()) + 1;
        auto last = first;
        while (last < lines_.size() && !trim(lines_[last]).starts_with('[')) ++last;
        return {first, last};
    }

    std::vector<std::string> lines_;
};

// The file's text, none when it does not exist; fails with the system's text otherwise.
std::expected<std::optional<std::string>, std::string> read_file(const fs::path& path) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // A missing file is a normal answer here: success that holds an empty optional.
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(system_text(errno));
    }
    std::string text;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        text.append(buffer.data(), n);
    // Saved before fclose, which may change errno.
    const int err = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (err != 0) return std::unexpected(system_text(err));
    return text;
}

// Writes beside the file and renames, so a reader never sees half an entry.
std::expected<void, std::string> write_file(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(system_text(ec));
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and can replace the old file in one step.
    const fs::path temp = path.string() + ".tmp";
    errno = 0;
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return std::unexpected(system_text(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_err = written ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    // Output is buffered, so a full disk may show only when fclose flushes it; both results have
    // to be checked.
    if (!written || !closed) {
        const int err = !written ? write_err : errno;
        fs::remove(temp, ec);
        // If no cause was recorded, EIO stands in, so that the message does not describe error 0.
        return std::unexpected(system_text(err != 0 ? err : EIO));
    }
    fs::rename(temp, path, ec);
    if (ec) {
        // A separate code keeps the clean-up from overwriting the rename's error, which is
        // reported next.
        std::error_code ignored;
        fs::remove(temp, ignored);
        return std::unexpected(system_text(ec));
    }
    return {};
}

// Each word is quoted by itself, so a space inside one does not split it: /opt/my app with the
// argument -x gives "/opt/my app" -x.
std::string exec_line(const AutostartStore::Command& command) {
    std::string line = desktop_exec_quote(command.program);
    for (const auto& arg : command.args) line += ' ' + desktop_exec_quote(arg);
    return line;
}

class XdgAutostartStore final : public AutostartStore {
  public:
    explicit XdgAutostartStore(fs::path config_dir) : dir_(std::move(config_dir) / "autostart") {}

    std::expected<bool, std::string> has_run_entry(std::string_view name) override {
        auto text = read_file(entry(name));
        if (!text) return std::unexpected(text.error());
        // An entry that is switched off still exists, so this is true for it as well; approval
        // tells the two apart.
        return text->has_value();
    }

    std::expected<void, std::string> set_run_entry(std::string_view name,
                                                   const Command& command) override {
        auto text = read_file(entry(name));
        if (!text) return std::unexpected(text.error());
        DesktopFile file(text->value_or(""));
        // Only a new file gets Type and Name. In an existing one just Exec changes, and marks that
        // switch the entry off stay until set_approval removes them.
        if (!text->has_value()) {
            file.set("Type", "Application");
            file.set("Name", escape_string(name));
        }
        file.set("Exec", exec_line(command));
        return write_file(entry(name), file.text());
    }

    std::expected<void, std::string> delete_run_entry(std::string_view name) override {
        std::error_code ec;
        // For a missing file fs::remove returns false without setting an error, so one is made up
        // here: deleting an entry that is not there fails.
        if (fs::remove(entry(name), ec)) return {};
        return std::unexpected(
            system_text(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)));
    }

    std::optional<std::vector<std::uint8_t>> approval(std::string_view name) override {
        auto text = read_file(entry(name));
        if (!text || !text->has_value()) return std::nullopt;
        const DesktopFile file(**text);
        // The comparison is exact, case included, and a missing key equals neither text. An entry
        // without marks has no approval value, which Autostart reads as enabled.
        if (file.get(kHidden) == "true" || file.get(kGnomeEnabled) == "false") {
            return std::vector<std::uint8_t>(kSwitchedOff.begin(), kSwitchedOff.end());
        }
        return std::nullopt;
    }

    std::expected<bool, std::string> set_approval(std::string_view name,
                                                  std::span<const std::uint8_t> value) override {
        auto text = read_file(entry(name));
        if (!text || !text->has_value()) return false;  // no entry to carry the marks
        DesktopFile file(**text);
        // The same rule as in Autostart::is_enabled: a short value, or one whose last eight bytes
        // are zero, means approved.
        const bool approved =
            value.size() < 8 ||
            std::all_of(value.end() - 8, value.end(), [](std::uint8_t b) { return b == 0; });
        if (approved) {
            // Both keys have to go, since either one left behind could keep the entry off.
            file.erase(kHidden);
            file.erase(kGnomeEnabled);
        } else {
            file.set(kGnomeEnabled, "false");
        }
        if (auto ok = write_file(entry(name), file.text()); !ok) return std::unexpected(ok.error());
        return true;
    }

  private:
    fs::path entry(std::string_view name) const { return dir_ / (std::string(name) + ".desktop"); }

    fs::path dir_;
};

}  // namespace

std::string desktop_exec_quote(std::string_view arg) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    // An empty argument needs quotes too, or it would vanish from the line.
    const bool needs_quotes = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
    if (needs_quotes) quoted += '"';
    for (const char c : arg) {
        if (c == '%') {
            quoted += "%%";  // a lone % would start a field code
        } else if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            quoted += '\\';
            quoted += c;
        } else {
            quoted += c;
        }
    }
    if (needs_quotes) quoted += '"';
    // The second layer: reading the file undoes one level of escapes before the Exec quoting is
    // looked at. The argument a$b is quoted as "a\$b" and stands in the file as "a\\$b".
    return escape_string(quoted);
}

fs::path user_config_dir() {
    // An empty or relative value is ignored, and the folder under HOME is used as if the variable
    // were not set.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config && fs::path(config).is_absolute()) {
        return config;
    }
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".config";
}

std::shared_ptr<AutostartStore> make_xdg_autostart_store(fs::path config_dir) {
    return std::make_shared<XdgAutostartStore>(std::move(config_dir));
}

}  // namespace vexil
