#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <vexil/assets.hpp>
#include <vexil/config.hpp>

namespace kestrel::config {

inline constexpr std::string_view kProductName = "青隼台";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kIdentifier = "com.kestrel-pad.app";
inline constexpr std::string_view kDevUrl = "http://localhost:1422";
// The executable's name, also the windows' class (the desktop entry's StartupWMClass).
inline constexpr std::string_view kProgramName = "kestrelpad";
// The name of the program's Debian package, as `make package` builds it (packaging/deb); the
// updater installs only packages of this name.
inline constexpr std::string_view kPackageName = "kestrelpad";

using AppInfo = vexil::PackageInfo;

// Gathers everything the program knows about itself. Every value is fixed, so this fails only
// when a built-in value does not parse.
std::expected<vexil::Context, std::string> build_app_context(const vexil::AssetTable& assets);

}  // namespace kestrel::config
