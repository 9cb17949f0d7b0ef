#pragma once
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plugins/updater/this_machine.hpp"
#include "vexil/config.hpp"
#include "vexil/json.hpp"

namespace vexil::updater {

// One package on offer: where to fetch it and its minisign signature (base64).
struct Package {
    std::string url;
    std::string signature;
    friend bool operator==(const Package&, const Package&) = default;
};

// The update manifest as the update server publishes it.
struct Manifest {
    std::string version_text;  // as written
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339
    // Per platform key when the manifest has "platforms"; otherwise the manifest's own package.
    std::map<std::string, Package> platforms;
    std::optional<Package> package;
    Json raw;
};

// Reads a manifest; fails with a short reason for anything that is not one.
std::expected<Manifest, std::string> read_manifest(std::string_view text);

// True for an RFC 3339 date-time such as "2026-04-14T08:05:09.5+02:00".
bool is_rfc3339(std::string_view text);

// What this program is: installed from a Debian package on Linux, on this processor (kArch).
inline constexpr std::string_view kTarget = "linux";
inline constexpr std::string_view kBundleType = "deb";

// The platform keys this program looks for, most specific first: system, processor and
// installer kind joined by hyphens, then system and processor.
std::span<const std::string> platform_keys();

// The package for this platform: the first key found in "platforms", or the manifest's own.
std::expected<Package, std::string> choose_package(const Manifest& manifest);

}  // namespace vexil::updater
