/*
 * Writes and checks the header that stands before the text in a copy file. Both directions hash
 * through the same helper: the writer over the lines it has just formatted, the checker over those
 * lines as they stand in the file. The checker walks a view that shrinks from the front, so each
 * step relies on the one before it having consumed its own line.
 */
#include "plugins/store_format.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <charconv>

#include "sodium_ready.hpp"

namespace vexil::store {
namespace {

// vexil-store 1
// generation <decimal>
// length <decimal>
// blake2b <64 hex digits: BLAKE2b-256 of the three lines above followed by the text>
// <empty line>
// <text>
constexpr std::string_view kMagic = "vexil-store 1\n";
// Both the 64 hex digits in the file and the length of the hash line derive from this.
constexpr std::size_t kHashBytes = 32;

// Generation 7 and a text of 5 bytes give "vexil-store 1", "generation 7" and "length 5", each
// ended by a newline.
std::string fields(std::uint64_t generation, std::size_t length) {
    return fmt::format("{}generation {}\nlength {}\n", kMagic, generation, length);
}

// Feeding the two parts in turn gives the hash of their concatenation without building a joined
// copy of a large text.
std::string digest_hex(std::string_view fields, std::string_view text) {
    // Hashing needs no more of the library than its set-up, whose outcome changes nothing here.
    static_cast<void>(sodium_ready());
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, kHashBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(fields.data()),
                              fields.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()),
                              text.size());
    std::array<unsigned char, kHashBytes> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    // One char more than the digits, because sodium_bin2hex also writes a terminating NUL; the
    // returned string leaves it out.
    std::array<char, kHashBytes * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
    return std::string(hex.data(), kHashBytes * 2);
}

// Reads "<name> <decimal>\n" at the front of `rest` and moves past it. Only the canonical
// spelling is accepted (no sign, no leading zero), so every changed byte of a number shows.
std::expected<std::uint64_t, std::string> take_number(std::string_view& rest,
                                                      std::string_view name) {
    const auto fail = [&] { return std::unexpected(fmt::format("bad header: no {} line", name)); };
    // The size is tested before the index, so input that ends right after the name fails instead
    // of being read past its end.
    if (!rest.starts_with(name) || rest.size() <= name.size() || rest[name.size()] != ' ')
        return fail();
    rest.remove_prefix(name.size() + 1);
    const auto end = rest.find('\n');
    if (end == std::string_view::npos || end == 0) return fail();
    const auto digits = rest.substr(0, end);
    // A lone "0" passes, "07" does not.
    if (digits.size() > 1 && digits[0] == '0') return fail();
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "12x" fails because parsing stops before the end, 18446744073709551616 because it overflows
    // 64 bits.
    if (ec != std::errc{} || ptr != digits.data() + digits.size()) return fail();
    rest.remove_prefix(end + 1);
    return value;
}

}  // namespace

std::string copy_header(std::uint64_t generation, std::string_view text) {
    std::string header = fields(generation, text.size());
    // The hash is computed while `header` holds only the three lines; the hash line itself is not
    // covered.
    header += fmt::format("blake2b {}\n\n", digest_hex(header, text));
    return header;
}

std::expected<CopyLayout, std::string> verify_copy(std::string_view file) {
    std::string_view rest = file;
    if (!rest.starts_with(kMagic)) return std::unexpected("bad header: not a copy file");
    rest.remove_prefix(kMagic.size());
    const auto generation = take_number(rest, "generation");
    if (!generation) return std::unexpected(generation.error());
    const auto length = take_number(rest, "length");
    if (!length) return std::unexpected(length.error());
    // The bytes consumed so far, which are the part of the header that the hash covers.
    const std::size_t fields_size = file.size() - rest.size();

    constexpr std::string_view kHashTag = "blake2b ";
    // 8 bytes of tag, 64 digits and 2 newlines make 74.
    constexpr std::size_t kHashLine = kHashTag.size() + kHashBytes * 2 + 2;  // and "\n\n"
    if (rest.size() < kHashLine || !rest.starts_with(kHashTag) ||
        rest.substr(kHashLine - 2, 2) != "\n\n")
        return std::unexpected("bad header: no blake2b line");
    const auto stored_hash = rest.substr(kHashTag.size(), kHashBytes * 2);
    rest.remove_prefix(kHashLine);

    // Lengths are compared before hashing, so a cut file gets its own reason: 3 bytes present with
    // 5 declared gives "truncated: 3 of 5 bytes of text".
    if (rest.size() < *length) {
        return std::unexpected(
            fmt::format("truncated: {} of {} bytes of text", rest.size(), *length));
    }
    if (rest.size() > *length) {
        return std::unexpected(
            fmt::format("bad length: {} bytes of text, {} declared", rest.size(), *length));
    }
    // The digits are compared as text, so the stored hash must be in lower case, as sodium_bin2hex
    // writes it.
    if (digest_hex(file.substr(0, fields_size), rest) != stored_hash)
        return std::unexpected("checksum mismatch");
    return CopyLayout{*generation, file.size() - rest.size()};
}

}  // namespace vexil::store
