#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexil {

// Where start at login is recorded, in the shape of the system's two places: a "Run" entry
// (the command that starts at login) and a separate approval value, whose last eight bytes are
// all zero while the user lets the entry run. Failures carry the system's error text.
class AutostartStore {
  public:
    // The program and arguments of a Run entry.
    struct Command {
        std::string program;
        std::vector<std::string> args;
        // The Run entry's text: the program, one blank and the arguments joined by blanks.
        std::string text() const;
    };

    virtual ~AutostartStore() = default;

    // Whether a Run entry named `name` exists; fails when the Run entries cannot be read.
    virtual std::expected<bool, std::string> has_run_entry(std::string_view name) = 0;
    virtual std::expected<void, std::string> set_run_entry(std::string_view name,
                                                           const Command& command) = 0;
    // Fails when there is no such entry.
    virtual std::expected<void, std::string> delete_run_entry(std::string_view name) = 0;

    // The approval value; none when it is missing or the approval entries cannot be opened.
    virtual std::optional<std::vector<std::uint8_t>> approval(std::string_view name) = 0;
    // False when the approval entries cannot be opened (nothing is written); fails when writing
    // fails.
    virtual std::expected<bool, std::string> set_approval(std::string_view name,
                                                          std::span<const std::uint8_t> value) = 0;
};

// Start at login for one program under one entry name.
class Autostart {
  public:
    Autostart(std::shared_ptr<AutostartStore> store, std::string name,
              AutostartStore::Command command);

    // In effect when the Run entry exists and the approval value is missing, shorter than eight
    // bytes, or ends in eight zero bytes.
    std::expected<bool, std::string> is_enabled() const;
    // Writes the Run entry, then the approval value 02 followed by eleven zero bytes.
    std::expected<void, std::string> enable() const;
    // Deletes the Run entry only; the approval value stays.
    std::expected<void, std::string> disable() const;

    const std::string& name() const { return name_; }

  private:
    std::shared_ptr<AutostartStore> store_;
    std::string name_;
    AutostartStore::Command command_;
};

// The XDG desktop's store: the Run entry is `<config>/autostart/<name>.desktop`, whose Exec line
// starts the program; the desktop's own marks for a switched-off entry (Hidden=true,
// X-GNOME-Autostart-enabled=false) read as an approval value that does not end in zeros.
// `config_dir` is $XDG_CONFIG_HOME or ~/.config.
std::shared_ptr<AutostartStore> make_xdg_autostart_store(std::filesystem::path config_dir);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path user_config_dir();

// Quotes one argument for a desktop entry's Exec key, string escapes included.
std::string desktop_exec_quote(std::string_view arg);

}  // namespace vexil
