#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vexil::updater {

struct UnpackLimits {
    std::uint64_t total_bytes = 0;  // all entries together, unpacked
    std::size_t entries = 0;
};

// True when `data` begins like a zip archive.
bool looks_like_zip(std::span<const std::uint8_t> data);

// Unpacks `archive` into the existing, empty folder `target`: the files' paths below it, in the
// archive's order. Refuses, before anything is written, archives whose entries would leave the
// folder (absolute names, ".." parts), links and other special files, encrypted entries, and
// archives whose entries or unpacked size exceed the limits; an entry that unpacks to more
// than it declared is refused while it is written. On failure `target` may hold part of the
// archive: the caller removes it.
std::expected<std::vector<std::filesystem::path>, std::string> unpack_zip(
    std::span<const std::uint8_t> archive, const std::filesystem::path& target,
    const UnpackLimits& limits);

}  // namespace vexil::updater
