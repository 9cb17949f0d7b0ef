#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>

namespace vexil::updater {

// Removes the download folders in `root` that the updater left behind (the installer it handed
// over stays for the installer to read) and that have not changed for `max_age`. Only folders
// it could have made are touched: named kUpdateDirPrefix and six letters or digits, real folders
// (not links), owned by this user and private to them (mode 0700). What is inside is removed
// without following links. Returns how many were removed; anything that cannot be read or
// removed is left as it is.
std::size_t remove_stale_downloads(const std::filesystem::path& root,
                                   std::chrono::system_clock::duration max_age);

}  // namespace vexil::updater
