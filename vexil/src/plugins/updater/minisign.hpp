#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vexil::updater {

inline constexpr std::string_view kSignatureFailed = "The signature verification failed";
inline constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr std::string_view kSignatureNotBase64 =
    "The update signature could not be decoded: it is not valid Base64 text";

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = false;  // signs the BLAKE2b-512 hash of the data rather than the data
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};  // over the signature and trusted comment
};

// The key setting: Base64 of a minisign public-key file (a comment line, then the key line).
std::expected<PublicKey, std::string> read_public_key(std::string_view base64);

// A manifest's "signature": Base64 of a minisign signature file (untrusted comment, signature,
// trusted comment, global signature).
std::expected<Signature, std::string> read_signature(std::string_view base64);

// Checks that `data` was signed with `key`'s secret half, and that the trusted comment is
// the signer's. Fails with kSignatureFailed.
std::expected<void, std::string> verify(std::span<const std::uint8_t> data,
                                        const Signature& signature, const PublicKey& key);

}  // namespace vexil::updater
