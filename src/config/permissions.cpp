/*
 * Defines what the pages may call, as two capabilities built from constant lists. Both go through
 * local_capability, which compiles the window labels into patterns and parses each permission
 * name; capabilities() collects the results and stops at the first error. The program carries
 * tables that the build derives from these lists, so an edit here takes effect once they are
 * derived again.
 */
#include "config/permissions.hpp"

#include <array>
#include <span>

#include "config/windows.hpp"

namespace kestrel::config {
namespace {

// The other four windows of window_table() are named in neither list, so these capabilities grant
// them nothing.
constexpr std::array<std::string_view, 2> kGrantedWindows = {kMainWindow, kDraggablePomodoroWindow};
constexpr std::array<std::string_view, 1> kMainWindowOnly = {kMainWindow};

// Some entries are already in a default set, such as `updater:allow-check` in `updater:default`.
// The `core:window` and `dialog` ones are not, so dropping one of those takes the permission away.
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

// The size has to follow the list: one that is too large leaves empty names at the end, which
// would be parsed as well.
constexpr std::array<std::string_view, 2> kGrantedToMain = {
    "store:allow-read",
    "store:allow-write",
};

std::expected<std::vector<vexil::GlobPattern>, std::string> granted_windows(
    std::span<const std::string_view> labels) {
    std::vector<vexil::GlobPattern> patterns;
    for (const auto label : labels) {
        // Labels are compiled as glob patterns, so a `*` in a label would match more than that one
        // window.
        auto pattern = vexil::GlobPattern::compile(label);
        if (!pattern) return std::unexpected(pattern.error());
        patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

// A capability for the shell's own pages of `windows`, granting `permissions`.
std::expected<vexil::Capability, std::string> local_capability(
    std::string identifier, std::string description, std::span<const std::string_view> windows,
    std::span<const std::string_view> permissions) {
    auto patterns = granted_windows(windows);
    if (!patterns) return std::unexpected(patterns.error());
    vexil::Capability capability{
        .identifier = std::move(identifier),
        .description = std::move(description),
        .windows = std::move(*patterns),
        .webviews = {},
        .permissions = {},
        .remote_urls = std::nullopt,
        .local = true,
        .platforms = std::nullopt,
    };
    for (const auto granted : permissions) {
        auto id = vexil::PermissionId::parse(granted);
        if (!id) return std::unexpected(id.error());
        capability.permissions.push_back(std::move(*id));
    }
    return capability;
}

}  // namespace

std::expected<vexil::Capability, std::string> default_capability() {
    return local_capability("default", "Default capabilities", kGrantedWindows, kGranted);
}

// The floating clock shares the default capability but has no business with the stored tasks.
std::expected<vexil::Capability, std::string> main_window_capability() {
    return local_capability("main-window", "The main window's own capabilities", kMainWindowOnly,
                            kGrantedToMain);
}

std::expected<std::vector<vexil::Capability>, std::string> capabilities() {
    std::vector<vexil::Capability> all;
    // A new capability has to be added to this list, at its place in the order, to be part of the
    // result.
    for (auto* const make : {&default_capability, &main_window_capability}) {
        auto capability = make();
        if (!capability) return std::unexpected(capability.error());
        all.push_back(std::move(*capability));
    }
    return all;
}

}  // namespace kestrel::config
