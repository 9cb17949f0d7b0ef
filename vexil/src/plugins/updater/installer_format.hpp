#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace vexil::updater {

inline constexpr std::string_view kInvalidInstaller = "invalid updater binary format";

// True for a Debian package: an ar archive whose first member is "debian-binary".
bool is_debian_package(std::span<const std::uint8_t> data);

}  // namespace vexil::updater
