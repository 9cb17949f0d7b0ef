#pragma once
// Folders and files of one test's own: ctest runs the cases of one binary side by side, so
// nothing a test writes may be shared with another.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrel::testing {

// An empty folder named after `prefix` and the running test, made afresh on every call.
inline std::filesystem::path unique_test_dir(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = prefix + "-" + info->test_suite_name() + "-" + info->name();
    // Parameterised cases carry a slash in their names.
    std::ranges::replace(unique, '/', '-');
    const auto dir = std::filesystem::path(::testing::TempDir()) / unique;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kestrel::testing
