#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexil/acl.hpp"
#include "vexil/json.hpp"

namespace vexil {

class AssetTable;

// One window of the application's window table; sizes and positions are logical pixels.
struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> x;
    std::optional<double> y;
    bool resizable = true;
    bool transparent = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_top = false;
    bool create = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool focus = true;
    bool focusable = true;
    bool shadow = true;
    bool drag_drop_enabled = true;
    bool center = false;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
    bool use_https_scheme = false;
    bool javascript_disabled = false;
};

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;
    std::string build;

    std::string to_string() const;
    // Parses "MAJOR.MINOR.PATCH[-pre][+build]"; nullopt for anything else.
    static std::optional<SemVer> parse(std::string_view text);
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string slug;
    // The name the system's package manager knows the program by (a Debian package's
    // "Package"); the updater accepts only installers of that name.
    std::string system_package;
};

struct SecurityConfig {
    std::optional<std::string> csp;  // none: pages are served exactly as stored
    bool freeze_prototype = false;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct BuildConfig {
    std::string frontend_dist;
    std::string dev_url;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    BuildConfig build;
    std::vector<std::string> bundle_icons;
};

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

// Each plug-in's settings section, filed under the plug-in's name.
using PluginSettings = std::map<std::string, Json>;

// Everything the program knows about itself, fixed when it is built and read-only afterwards.
struct Context {
    AppConfig config;
    PackageInfo package;
    Icon default_icon;
    const AssetTable* assets = nullptr;
    Acl acl;  // what the pages may call; empty tables refuse every plug-in command
    PluginSettings plugins;
};

}  // namespace vexil
