#pragma once
// The layout of one copy file: a header that names the generation and the text's length and
// carries a BLAKE2b-256 over both and the text, then the text's bytes.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vexil::store {

// The largest text a copy holds.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;
// A header is far shorter; a file longer than both together is not a copy.
inline constexpr std::size_t kMaxHeaderBytes = 256;

// The header to write before `text`; it ends with the blank line that precedes the text.
std::string copy_header(std::uint64_t generation, std::string_view text);

// A copy file that verified: its generation, and where its text starts.
struct CopyLayout {
    std::uint64_t generation = 0;
    std::size_t text_offset = 0;
};

// Checks a whole copy file. Fails with the reason it cannot be trusted: "bad header: ...",
// "truncated: ...", "bad length: ..." or "checksum mismatch". Any damaged or missing byte fails.
std::expected<CopyLayout, std::string> verify_copy(std::string_view file);

}  // namespace vexil::store
