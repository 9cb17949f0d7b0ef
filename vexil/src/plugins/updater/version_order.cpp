/*
 * Orders two semantic versions by the first part in which they differ. compare_versions settles
 * the numbers and the cases where only one side has a pre-release or build part, then hands the
 * dotted parts to compare_identifiers, which walks both lists in step and leaves each pair to
 * compare_identifier.
 */
#include "plugins/updater/version_order.hpp"

#include <algorithm>
#include <string_view>

namespace vexil::updater {
namespace {

bool is_number(std::string_view id) {
    return !id.empty() && std::ranges::all_of(id, [](char c) { return c >= '0' && c <= '9'; });
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool na = is_number(a);
    const bool nb = is_number(b);
    if (na && nb) {
        // Any length of digits: without leading zeros the longer number is the greater.
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size() - 1));
        // For all zeros the search gives npos, so the bound keeps one digit: "000" becomes "0".
        // "007" against "12" becomes "7" against "12" and is less by its length.
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size() - 1));
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    while (true) {
        const auto da = a.find('.');
        const auto db = b.find('.');
        if (const auto c = compare_identifier(a.substr(0, da), b.substr(0, db)); c != 0) return c;
        // At least one list has ended: "beta" against "beta.2" compares false with true, so the
        // shorter one is less. If both have ended, they are equal.
        if (da == std::string_view::npos || db == std::string_view::npos) {
            return (da != std::string_view::npos) <=> (db != std::string_view::npos);
        }
        a.remove_prefix(da + 1);
        b.remove_prefix(db + 1);
    }
}

}  // namespace

std::strong_ordering compare_versions(const SemVer& a, const SemVer& b) {
    if (const auto c = a.major <=> b.major; c != 0) return c;
    if (const auto c = a.minor <=> b.minor; c != 0) return c;
    if (const auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.pre.empty() != b.pre.empty()) {
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (!a.pre.empty()) {
        if (const auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
    }
    if (a.build.empty() != b.build.empty()) {
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (a.build.empty()) return std::strong_ordering::equal;
    return compare_identifiers(a.build, b.build);
}

}  // namespace vexil::updater
