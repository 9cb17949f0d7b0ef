#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vexil::updater {

// What a Debian package says it is, from the control file of its control member.
struct DebianControl {
    std::string package;
    std::string version;
    std::string architecture;
    friend bool operator==(const DebianControl&, const DebianControl&) = default;
};

// Reads the Package, Version and Architecture fields of the Debian package `deb`: the `ar`
// container's control.tar member (plain, gzip, xz or zstd) and the control file in it. Fails
// with "The update package's control data cannot be read: ..." for anything else.
std::expected<DebianControl, std::string> read_debian_control(std::span<const std::uint8_t> deb);

}  // namespace vexil::updater
