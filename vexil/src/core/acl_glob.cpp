/*
 * Checks and matches glob patterns made of *, ? and bracketed classes. compile() makes sure that
 * the text decodes and that its classes are closed, then keeps the text; matches() decodes pattern
 * and subject, so that ? stands for one code point and not one byte. The matcher relies on
 * compile() having turned away unclosed classes.
 */
#include <fmt/format.h>

#include "vexil/acl.hpp"

namespace vexil {
namespace {

// Decodes UTF-8 into code points; nullopt on a malformed sequence.
std::optional<std::u32string> decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t cp = lead;
        if (lead >= 0x80) {
            extra = (lead & 0xE0) == 0xC0   ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : 0;
            if (extra == 0) return std::nullopt;
            // Keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask 0x0F,
            // which leaves 2; the next two bytes make it 0x82 and then 0x20AC.
            cp = lead & (0x7F >> (extra + 1));
        }
        // The lead byte and its followers must all fit in what is left of the text.
        if (text.size() - i <= extra) return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Where the class starting at `open` ("[") ends (its "]"), or npos when it is never closed.
std::size_t class_end(const std::u32string& p, std::size_t open) {
    std::size_t i = open + 1;
    if (i < p.size() && p[i] == U'!') ++i;
    if (i < p.size() && p[i] == U']') ++i;  // a leading "]" is a member
    while (i < p.size() && p[i] != U']') ++i;
    return i < p.size() ? i : std::u32string::npos;
}

bool class_matches(const std::u32string& p, std::size_t open, std::size_t close, char32_t c) {
    std::size_t i = open + 1;
    const bool negated = i < close && p[i] == U'!';
    if (negated) ++i;
    bool found = false;
    for (; i < close; ++i) {
        // A range needs a member after the hyphen: [a-c] spans a to c, while in [a-] the hyphen
        // stands for itself.
        if (i + 2 < close && p[i + 1] == U'-') {
            if (p[i] <= c && c <= p[i + 2]) found = true;
            i += 2;
        } else if (p[i] == c) {
            found = true;
        }
    }
    return found != negated;
}

// Iterative glob match with one backtrack point for the last "*".
bool glob_match(const std::u32string& p, const std::u32string& s) {
    std::size_t pi = 0, si = 0;
    std::size_t star = std::u32string::npos, star_s = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            if (p[pi] == U'*') {
                // The star first matches nothing; star_s marks where its match ends in the
                // subject.
                star = pi++;
                star_s = si;
                continue;
            }
            if (p[pi] == U'?') {
                ++pi, ++si;
                continue;
            }
            if (p[pi] == U'[') {
                const auto close = class_end(p, pi);
                if (class_matches(p, pi, close, s[si])) {
                    pi = close + 1, ++si;
                    continue;
                }
            } else if (p[pi] == s[si]) {
                ++pi, ++si;
                continue;
            }
        }
        if (star == std::u32string::npos) return false;
        // Lets the last star take one more character and tries again. For *ab on aab, the b fails
        // against the second a, so star_s moves to 1 and ab then fits.
        pi = star + 1;
        si = ++star_s;
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    // The subject is used up, so nothing but stars may have been left in the pattern.
    return pi == p.size();
}

bool has_wildcards(std::string_view text) {
    return text.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace

std::expected<GlobPattern, std::string> GlobPattern::compile(std::string_view text) {
    const auto points = decode(text);
    if (!points) return std::unexpected(fmt::format("pattern `{}` is not valid UTF-8", text));
    for (std::size_t i = 0; i < points->size(); ++i) {
        if ((*points)[i] != U'[') continue;
        const auto close = class_end(*points, i);
        if (close == std::u32string::npos) {
            return std::unexpected(fmt::format("pattern `{}` has an unclosed `[`", text));
        }
        // Jumps to the closing bracket, so that a [ inside a class is not taken for a new one.
        i = close;
    }
    return GlobPattern(std::string(text));
}

bool GlobPattern::matches(std::string_view subject) const {
    // Plain labels, the usual case, compare as bytes.
    if (!has_wildcards(text_)) return text_ == subject;
    const auto s = decode(subject);
    const auto p = decode(text_);
    // A subject that does not decode matches no wildcard pattern.
    return s && p && glob_match(*p, *s);
}

}  // namespace vexil
