#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "plugins/updater_settings.hpp"
#include "vexil/config.hpp"

namespace vexil::updater {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

struct Limits {
    std::uint64_t manifest_bytes = 1 * kMiB;
    std::uint64_t package_bytes = 512 * kMiB;
    std::uint64_t unpacked_bytes = 512 * kMiB;
    std::size_t unpacked_entries = 1000;
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
    std::chrono::milliseconds manifest_timeout = std::chrono::seconds(30);
    // A package of the largest size takes a while on a slow line; a download that moves
    // fewer than `low_speed_bytes` a second for `low_speed_window` is given up long before.
    std::chrono::milliseconds download_timeout = std::chrono::minutes(30);
    std::uint64_t low_speed_bytes = 1024;
    std::chrono::milliseconds low_speed_window = std::chrono::seconds(30);
};

// Everything the check and the installation work from.
struct UpdaterConfig {
    UpdaterSettings settings;
    SemVer current_version;
    std::string package_name;  // the Debian package's name that an installer must carry
    std::string user_agent;
    Limits limits;
    std::filesystem::path temp_root;  // empty: the system's temporary folder
};

}  // namespace vexil::updater
