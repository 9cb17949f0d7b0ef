#include "config/permissions.hpp"

#include <array>

#include "config/windows.hpp"

namespace kestrel::config {
namespace {

constexpr std::array<std::string_view, 2> kGrantedWindows = {kMainWindow, kDraggablePomodoroWindow};

constexpr std::array<std::string_view, 16> kGranted = {
    "core:default",
    "core:window:allow-hide",
    "core:window:allow-show",
    "core:window:allow-start-dragging",
    "updater:default",
    "updater:allow-check",
    "updater:allow-install",
    "dialog:allow-message",
    "dialog:allow-ask",
    "dialog:allow-confirm",
    "log:default",
    "log:allow-log",
    "autostart:default",
    "autostart:allow-is-enabled",
    "autostart:allow-enable",
    "autostart:allow-disable",
};

// Each key of the allowed table with the number of granted permissions that reach it. Every
// entry is alike: the granted windows, no web view patterns, no scope, local pages only.
struct AllowedRow {
    std::string_view key;
    int entries;
};

constexpr std::array<AllowedRow, 100> kAllowed = {{
    {"plugin:app|bundle_type", 1},
    {"plugin:app|identifier", 1},
    {"plugin:app|name", 1},
    {"plugin:app|register_listener", 1},
    {"plugin:app|remove_listener", 1},
    {"plugin:app|version", 1},
    {"plugin:app|vexil_version", 1},
    {"plugin:autostart|disable", 2},
    {"plugin:autostart|enable", 2},
    {"plugin:autostart|is_enabled", 2},
    {"plugin:dialog|message", 3},
    {"plugin:event|emit", 1},
    {"plugin:event|emit_to", 1},
    {"plugin:event|listen", 1},
    {"plugin:event|unlisten", 1},
    {"plugin:image|from_bytes", 1},
    {"plugin:image|from_path", 1},
    {"plugin:image|new", 1},
    {"plugin:image|rgba", 1},
    {"plugin:image|size", 1},
    {"plugin:log|log", 2},
    {"plugin:menu|append", 1},
    {"plugin:menu|create_default", 1},
    {"plugin:menu|get", 1},
    {"plugin:menu|insert", 1},
    {"plugin:menu|is_checked", 1},
    {"plugin:menu|is_enabled", 1},
    {"plugin:menu|items", 1},
    {"plugin:menu|new", 1},
    {"plugin:menu|popup", 1},
    {"plugin:menu|prepend", 1},
    {"plugin:menu|remove", 1},
    {"plugin:menu|remove_at", 1},
    {"plugin:menu|set_accelerator", 1},
    {"plugin:menu|set_as_app_menu", 1},
    {"plugin:menu|set_as_help_menu_for_nsapp", 1},
    {"plugin:menu|set_as_window_menu", 1},
    {"plugin:menu|set_as_windows_menu_for_nsapp", 1},
    {"plugin:menu|set_checked", 1},
    {"plugin:menu|set_enabled", 1},
    {"plugin:menu|set_icon", 1},
    {"plugin:menu|set_text", 1},
    {"plugin:menu|text", 1},
    {"plugin:path|basename", 1},
    {"plugin:path|dirname", 1},
    {"plugin:path|extname", 1},
    {"plugin:path|is_absolute", 1},
    {"plugin:path|join", 1},
    {"plugin:path|normalize", 1},
    {"plugin:path|resolve", 1},
    {"plugin:path|resolve_directory", 1},
    {"plugin:resources|close", 1},
    {"plugin:tray|get_by_id", 1},
    {"plugin:tray|new", 1},
    {"plugin:tray|remove_by_id", 1},
    {"plugin:tray|set_icon", 1},
    {"plugin:tray|set_icon_as_template", 1},
    {"plugin:tray|set_menu", 1},
    {"plugin:tray|set_show_menu_on_left_click", 1},
    {"plugin:tray|set_temp_dir_path", 1},
    {"plugin:tray|set_title", 1},
    {"plugin:tray|set_tooltip", 1},
    {"plugin:tray|set_visible", 1},
    {"plugin:updater|check", 2},
    {"plugin:updater|download", 1},
    {"plugin:updater|download_and_install", 1},
    {"plugin:updater|install", 2},
    {"plugin:webview|get_all_webviews", 1},
    {"plugin:webview|internal_toggle_devtools", 1},
    {"plugin:webview|webview_position", 1},
    {"plugin:webview|webview_size", 1},
    {"plugin:window|available_monitors", 1},
    {"plugin:window|current_monitor", 1},
    {"plugin:window|cursor_position", 1},
    {"plugin:window|get_all_windows", 1},
    {"plugin:window|hide", 1},
    {"plugin:window|inner_position", 1},
    {"plugin:window|inner_size", 1},
    {"plugin:window|internal_toggle_maximize", 1},
    {"plugin:window|is_always_on_top", 1},
    {"plugin:window|is_closable", 1},
    {"plugin:window|is_decorated", 1},
    {"plugin:window|is_enabled", 1},
    {"plugin:window|is_focused", 1},
    {"plugin:window|is_fullscreen", 1},
    {"plugin:window|is_maximizable", 1},
    {"plugin:window|is_maximized", 1},
    {"plugin:window|is_minimizable", 1},
    {"plugin:window|is_minimized", 1},
    {"plugin:window|is_resizable", 1},
    {"plugin:window|is_visible", 1},
    {"plugin:window|monitor_from_point", 1},
    {"plugin:window|outer_position", 1},
    {"plugin:window|outer_size", 1},
    {"plugin:window|primary_monitor", 1},
    {"plugin:window|scale_factor", 1},
    {"plugin:window|show", 1},
    {"plugin:window|start_dragging", 1},
    {"plugin:window|theme", 1},
    {"plugin:window|title", 1},
}};

std::expected<std::vector<vexil::GlobPattern>, std::string> granted_windows() {
    std::vector<vexil::GlobPattern> patterns;
    for (const auto label : kGrantedWindows) {
        auto pattern = vexil::GlobPattern::compile(label);
        if (!pattern) return std::unexpected(pattern.error());
        patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

}  // namespace

std::expected<vexil::Capability, std::string> default_capability() {
    auto windows = granted_windows();
    if (!windows) return std::unexpected(windows.error());
    vexil::Capability capability{
        .identifier = "default",
        .description = "Default capabilities",
        .windows = std::move(*windows),
        .webviews = {},
        .permissions = {},
        .remote_urls = std::nullopt,
        .local = true,
        .platforms = std::nullopt,
    };
    for (const auto granted : kGranted) {
        auto id = vexil::PermissionId::parse(granted);
        if (!id) return std::unexpected(id.error());
        capability.permissions.push_back(std::move(*id));
    }
    return capability;
}

std::expected<vexil::Acl, std::string> permission_tables() {
    auto windows = granted_windows();
    if (!windows) return std::unexpected(windows.error());
    const vexil::AllowedCommandEntry entry{
        std::nullopt, std::move(*windows), {}, vexil::LocalPages{}};
    vexil::Acl acl;
    for (const auto& [key, entries] : kAllowed) {
        acl.allowed.emplace(key, std::vector<vexil::AllowedCommandEntry>(entries, entry));
    }
    acl.check_own_commands = false;
    return acl;
}

}  // namespace kestrel::config
