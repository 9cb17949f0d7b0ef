// The signature and key readers on any text, both as the manifest carries it (Base64 of the
// signature file) and as the signature file itself, and the verifier on what they accept.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/updater/minisign.hpp"

namespace {
std::string base64(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexil::updater;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)read_signature(text);
    (void)read_public_key(text);
    const auto wrapped = base64(text);
    const auto signature = read_signature(wrapped);
    const auto key = read_public_key(wrapped);
    if (signature) {
        // The key's id taken from the signature, so that the signature checks themselves run.
        PublicKey k = key.value_or(PublicKey{});
        k.key_id = signature->key_id;
        (void)verify({data, size}, *signature, k);
    }
    return 0;
}
