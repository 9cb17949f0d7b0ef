#pragma once
// What the build's source generators share: reading a file, writing a C++ string literal, and
// replacing an output only when its text changes, so unchanged inputs recompile nothing.
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace generated_source {

inline std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot open " + path.string());
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::unexpected("cannot read " + path.string());
    return bytes;
}

// A string literal with every byte outside printable ASCII as a three-digit octal escape
// (octal escapes stop after three digits, so no following character is swallowed).
inline std::string cpp_literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\' || b == '?') {
            out += '\\';
            out += c;
        } else if (b >= 0x20 && b < 0x7f) {
            out += c;
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", b);
            out += esc;
        }
    }
    return out + "\"";
}

inline std::expected<void, std::string> write_if_changed(const std::filesystem::path& out,
                                                         const std::string& text) {
    namespace fs = std::filesystem;
    if (auto old = read_file(out); old && *old == text) return {};
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    if (ec) return std::unexpected("cannot create " + out.parent_path().string());
    // Write beside the target and rename, so an interrupted run never leaves half a file.
    const fs::path tmp = out.string() + ".tmp";
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) return std::unexpected("cannot write " + tmp.string());
    }
    fs::rename(tmp, out, ec);
    if (ec) return std::unexpected("cannot replace " + out.string() + ": " + ec.message());
    return {};
}

}  // namespace generated_source
