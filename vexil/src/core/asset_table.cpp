/*
 * Looks assets up by key in a sorted table and unpacks them from Brotli. Nothing is cached, so get
 * decompresses again on each call, while contains only searches. An entry with a broken stream is
 * therefore contained but yields nothing from get.
 */
#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "vexil/assets.hpp"

namespace vexil {

namespace {

using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// One whole Brotli stream into a fresh buffer; nothing for a broken, truncated or
// over-long stream.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                    &BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;

    // Starts at the compressed size and doubles when full; at least 1, because doubling 0 would
    // never grow. A 100-byte stream holding 350 bytes goes through 100, 200 and 400 before the cut
    // to 350.
    std::string out(std::max<std::size_t>(stream.size(), 1), '\0');
    std::size_t written = 0;
    std::size_t avail_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    for (;;) {
        std::size_t avail_out = out.size() - written;
        // Computed anew each round, because resize may move the buffer.
        auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + written;
        const auto result = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in,
                                                          &avail_out, &next_out, nullptr);
        written = out.size() - avail_out;
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (avail_in != 0) return std::nullopt;  // bytes after the stream's end
                out.resize(written);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                out.resize(out.size() * 2);
                break;
            default:  // an error, or the input ended inside the stream
                return std::nullopt;
        }
    }
}

const AssetEntry* find(std::span<const AssetEntry> entries, std::string_view key) {
    // The binary search needs entries sorted by ascending key, which is not checked here. It gives
    // the first key not less than the wanted one, hence the equality test.
    const auto it = std::ranges::lower_bound(entries, key, {}, &AssetEntry::key);
    return it != entries.end() && it->key == key ? &*it : nullptr;
}

}  // namespace

std::optional<std::string> AssetTable::get(std::string_view key) const {
    const AssetEntry* entry = find(entries_, key);
    if (entry == nullptr) return std::nullopt;
    return decompress(entry->brotli);
}

bool AssetTable::contains(std::string_view key) const { return find(entries_, key) != nullptr; }

}  // namespace vexil
