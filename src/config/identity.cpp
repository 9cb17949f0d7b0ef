/*
 * Builds the context that the shell is started from: names, window table, package details, icon,
 * assets, permission tables and plug-in settings. The version and the dev url are checked before
 * anything is filled in, and the windows are matched against the asset table last. A failed check
 * comes back as text, so no half-filled context leaves the function.
 */
#include "config/identity.hpp"

#include <fmt/format.h>

#include "config/default_icon.hpp"
#include "config/permissions.hpp"
#include "config/plugin_settings.hpp"
#include "config/windows.hpp"

namespace kestrel::config {
namespace {
bool is_http_url(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return false;
    const auto scheme = url.substr(0, scheme_end);
    return (scheme == "http" || scheme == "https") && url.size() > scheme_end + 3;
}
}  // namespace

std::expected<vexil::Context, std::string> build_app_context(const vexil::AssetTable& assets) {
    const auto version = vexil::SemVer::parse(kVersion);
    if (!version) return std::unexpected(fmt::format("invalid version `{}`", kVersion));
    if (!is_http_url(kDevUrl)) return std::unexpected(fmt::format("invalid dev url `{}`", kDevUrl));

    vexil::Context ctx;
    ctx.config.product_name = kProductName;
    ctx.config.version = kVersion;
    ctx.config.identifier = kIdentifier;
    ctx.config.windows = window_table();
    ctx.config.build = {"../dist", std::string(kDevUrl)};
    ctx.config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                               "icons/icon.icns", "icons/icon.ico"};
    ctx.package = AppInfo{.name = std::string(kProductName),
                          .version = *version,
                          .authors = "you",
                          .description = "青隼台 - Kestrel Pad",
                          .slug = "kestrel-pad",
                          .system_package = std::string(kPackageName)};
    ctx.default_icon = {16, 16, kDefaultIconRgba};
    // Only the address is passed on, so the table must outlive the context.
    ctx.assets = &assets;
    auto acl = permission_tables();
    if (!acl) return std::unexpected(acl.error());
    ctx.acl = std::move(*acl);
    ctx.plugins = plugin_settings();
    for (const auto& window : ctx.config.windows) {
        if (!assets.contains(window.url)) {
            return std::unexpected(
                fmt::format("window `{}` names a missing page `{}`", window.label, window.url));
        }
    }
    return ctx;
}

}  // namespace kestrel::config
