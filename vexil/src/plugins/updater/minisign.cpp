/*
 * Reads minisign public keys and signatures and checks data against them with libsodium. Both
 * readers undo an outer Base64 layer to get the file's text, split it into lines, and decode the
 * Base64 lines inside it into fixed-size arrays. verify takes the two results and needs both of
 * its signature checks to pass: one over the data or its hash, one over the first signature and
 * the trusted comment.
 */
#include "plugins/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "sodium_ready.hpp"

namespace vexil::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::optional<std::string> base64_decode(std::string_view text) {
    // Each whole group of four characters gives up to three bytes, and the extra three cover a
    // partial group: 56 characters reserve 45 bytes and decode to at most 42. The string is cut to
    // the real length afterwards.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    // No characters to ignore and no end pointer are given, so a line break or a trailing rest
    // makes the decoding fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// The lines of a minisign file; a CR before a line feed is dropped and a last empty line
// ignored.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The lines are views into text, which must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Reads N bytes without a check of its own; callers test the decoded size first.
template <std::size_t N>
void copy_to(std::array<std::uint8_t, N>& out, std::string_view bytes) {
    std::copy_n(bytes.begin(), N, out.begin());
}

bool verify_detached(const std::array<std::uint8_t, 64>& signature,
                     std::span<const std::uint8_t> message, const PublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.key.data()) == 0;
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view base64) {
    const auto text = base64_decode(base64);
    if (!text) return std::unexpected(std::string(kInvalidEncoding));
    const auto lines = lines_of(*text);
    // Lines after the second are ignored.
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
        return std::unexpected(std::string(kInvalidEncoding));
    }
    const auto bytes = base64_decode(lines[1]);
    // "Ed", the key id and the Ed25519 key.
    if (!bytes || bytes->size() != 42 || !bytes->starts_with("Ed")) {
        return std::unexpected(std::string(kInvalidEncoding));
    }
    PublicKey key;
    copy_to(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_to(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

std::expected<Signature, std::string> read_signature(std::string_view base64) {
    const auto text = base64_decode(base64);
    if (!text) return std::unexpected(std::string(kSignatureNotBase64));
    const auto lines = lines_of(*text);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
        return std::unexpected(std::string(kInvalidEncoding));
    }
    // The 74 bytes are 2 + 8 + 64, which the offsets 2 and 10 below rely on.
    const auto bytes = base64_decode(lines[1]);
    // The algorithm ("Ed" legacy, "ED" prehashed), the key id and the Ed25519 signature.
    if (!bytes || bytes->size() != 74 || (!bytes->starts_with("Ed") && !bytes->starts_with("ED"))) {
        return std::unexpected(std::string(kInvalidEncoding));
    }
    const auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64) return std::unexpected(std::string(kInvalidEncoding));

    Signature sig;
    sig.prehashed = bytes->starts_with("ED");
    copy_to(sig.key_id, std::string_view(*bytes).substr(2, 8));
    copy_to(sig.signature, std::string_view(*bytes).substr(10, 64));
    // Kept without its prefix, because the global signature covers only the text behind it.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    copy_to(sig.global_signature, *global);
    return sig;
}

std::expected<void, std::string> verify(std::span<const std::uint8_t> data,
                                        const Signature& signature, const PublicKey& key) {
    const auto failed = [] { return std::unexpected(std::string(kSignatureFailed)); };
    // A key id that does not match gets the same text as a bad signature.
    if (!sodium_ready() || signature.key_id != key.key_id) return failed();

    // Declared outside the branch because message may point at it until the check below.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    auto message = data;
    if (signature.prehashed) {
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        message = hash;
    }
    if (!verify_detached(signature.signature, message, key)) return failed();

    // Rebuilds the bytes the global signature covers: the 64 signature bytes, then the trusted
    // comment.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (!verify_detached(signature.global_signature, global, key)) return failed();
    return {};
}

}  // namespace vexil::updater
