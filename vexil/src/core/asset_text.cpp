/*
 * Decodes percent escapes and repairs UTF-8, each in one pass from left to right. The two are
 * separate because decoding can produce arbitrary bytes; text that must be valid UTF-8 has to be
 * repaired after it is decoded, not before.
 */
#include "core/asset_text.hpp"

#include <cstdint>
#include <optional>

namespace vexil::detail {

namespace {

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many continuation bytes a lead byte takes and the range its first one must fall in
// (the narrower ranges rule out overlong forms, surrogates and code points past U+10FFFF).
struct Lead {
    int continuations = -1;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

Lead lead_of(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    // ED also lies in the E1 to EF range below, so its narrower rule must be tested first.
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    // Bytes 80 to C1 and F5 to FF cannot start a sequence; the default of -1 continuations marks
    // them.
    return {};
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a final "%4" stays as it is. Decoded bytes are
        // not scanned again: "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                out += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80) {
            out += bytes[i++];
            continue;
        }
        const Lead lead = lead_of(b);
        // `end` moves past accepted bytes only and starts beyond the lead, so each round advances.
        // E2 82 41 gives one replacement and then "A"; E0 80 gives two, because 80 is outside E0's
        // range and cannot lead a sequence itself.
        std::size_t end = i + 1;
        bool whole = lead.continuations > 0;
        for (int k = 0; whole && k < lead.continuations; ++k) {
            const std::uint8_t low = k == 0 ? lead.low : 0x80;
            const std::uint8_t high = k == 0 ? lead.high : 0xBF;
            whole = end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) >= low &&
                    static_cast<std::uint8_t>(bytes[end]) <= high;
            if (whole) ++end;
        }
        if (whole) {
            out.append(bytes.substr(i, end - i));
        } else {
            out.append(kReplacement);  // the byte that broke the sequence starts afresh
        }
        i = end;
    }
    return out;
}

}  // namespace vexil::detail
