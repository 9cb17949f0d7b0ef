/*
 * Reads and prints versions of the form major.minor.patch with optional pre-release and build
 * parts. SemVer::parse cuts those two parts off the end first, so that just the three numbers
 * remain. One bad part makes the whole result empty.
 */
#include <charconv>

#include "vexil/config.hpp"

namespace vexil {
namespace {
std::optional<std::uint64_t> number(std::string_view text) {
    // Leading zeros are refused: "01" fails, while "0" passes.
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Fails on leftover text, as in "1x", and on numbers that do not fit in 64 bits.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool valid_identifiers(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // Catches "a..b" and also a dot at the end: for "a." the second part starts at the end of
        // the text and is empty.
        if (part.empty()) return false;
        for (const char c : part) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                            (c >= 'A' && c <= 'Z') || c == '-';
            if (!ok) return false;
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}
}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
    SemVer v;
    // The build is cut first because it may hold a dash itself: 1.2.3+a-b has the build a-b and no
    // pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!valid_identifiers(v.build)) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (!valid_identifiers(v.pre)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const auto d1 = text.find('.');
    const auto d2 = d1 == std::string_view::npos ? d1 : text.find('.', d1 + 1);
    if (d2 == std::string_view::npos) return std::nullopt;
    const auto major = number(text.substr(0, d1));
    const auto minor = number(text.substr(d1 + 1, d2 - d1 - 1));
    const auto patch = number(text.substr(d2 + 1));
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::string SemVer::to_string() const {
    std::string s =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) s += "-" + pre;
    if (!build.empty()) s += "+" + build;
    return s;
}

}  // namespace vexil
