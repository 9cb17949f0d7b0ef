#pragma once
#include <compare>

#include "vexil/config.hpp"

namespace vexil::updater {

// Semantic-version order: major, minor and patch numbers, then the pre-release part (a version
// without one ranks above the same version with one), then the build part (a version without
// one ranks below the same version with one). Dot-separated identifiers compare numerically
// when both are numbers, numbers rank below words, words compare by their bytes, and a shorter
// list ranks below a longer one it begins.
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b);

}  // namespace vexil::updater
