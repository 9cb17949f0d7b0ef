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

}  // namespace kestrel::config
