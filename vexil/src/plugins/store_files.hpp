#pragma once
// The copy files of one key in the store's folder: "<key>.copy" holds the current generation,
// "<key>.copy.previous" the one before it; temporary names end in ".tmp".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::store {

struct CopyPaths {
    std::filesystem::path current;
    std::filesystem::path previous;
    std::filesystem::path temporary;           // the new generation while it is written
    std::filesystem::path previous_temporary;  // a second name of the current file
    std::filesystem::path damaged;             // a current file found damaged, kept aside
};

CopyPaths copy_paths(const std::filesystem::path& folder, std::string_view key);

// Makes `text` the current copy of `key` durably, keeping the current one as the previous.
// Until the new copy replaces the current one, a failure leaves both files as they were.
// Unless `current_is_ours` (written by this process, so known sound), the current file is
// checked first: a damaged one is kept aside instead of pushing out a sound previous copy.
// Fails with "cannot write the copy <current path>: <reason>".
std::expected<void, std::string> write_copy(const std::filesystem::path& folder,
                                            std::string_view key, std::uint64_t generation,
                                            std::string_view text, bool current_is_ours);

struct FoundCopy {
    std::uint64_t generation = 0;
    bool previous = false;  // the current file failed and the previous one stood in
    std::string text;
};

struct CopyReading {
    bool any_file = false;           // a copy file of the key exists, readable or not
    std::optional<FoundCopy> found;  // the current copy if it verifies, else the previous
    // "cannot read the copy <path>: <reason>" for each file that exists but failed.
    std::vector<std::string> problems;
};

CopyReading read_copy(const std::filesystem::path& folder, std::string_view key);

}  // namespace vexil::store
