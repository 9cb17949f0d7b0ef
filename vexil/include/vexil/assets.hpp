#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/log.hpp"

namespace vexil {

// One embedded file: its key ("/assets/x.js") and its bytes as one Brotli stream.
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

// Exact-match map over a table of entries sorted by key (byte order).
class AssetTable {
  public:
    constexpr explicit AssetTable(std::span<const AssetEntry> sorted) : entries_(sorted) {}

    // The decompressed bytes, or nothing when the key is absent or its stream is broken.
    // Decompresses afresh on every call; nothing is cached.
    std::optional<std::string> get(std::string_view key) const;
    bool contains(std::string_view key) const;
    std::span<const AssetEntry> entries() const { return entries_; }

  private:
    std::span<const AssetEntry> entries_;
};

struct AssetResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Records the server wrote while answering (fallback notes, the final error).
    std::vector<LogRecord> records;

    std::optional<std::string_view> header(std::string_view name) const;
};

// Turns a request address into a response; a pure function of the table and its inputs.
// `origin` is the pages' own origin, for example "vexil://localhost".
AssetResponse serve_asset(const AssetTable& table, std::string_view url, std::string_view origin);

}  // namespace vexil
