/*
 * Chooses an asset's content type from its first bytes and, failing that, from its extension.
 * Magic numbers are tried before HTML markup, and the first match wins. A byte-order mark leaves
 * the choice to the extension, and an unknown extension means text/html. The returned views refer
 * to string literals, so they stay valid after the asset's bytes are gone.
 */
#include "core/asset_content_type.hpp"

#include <array>
#include <optional>
#include <utility>

namespace vexil::detail {

namespace {

constexpr std::string_view kPlain = "text/plain";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `prefix` must already be lower-case, since only `text` is folded, and only its ASCII letters.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// Markup that opens an HTML document; each must be followed by a blank or ">".
constexpr std::array kHtmlOpenings = {
    std::string_view("<!doctype html"),
    std::string_view("<html"),
    std::string_view("<head"),
    std::string_view("<script"),
    std::string_view("<iframe"),
    std::string_view("<h1"),
    std::string_view("<div"),
    std::string_view("<font"),
    std::string_view("<table"),
    std::string_view("<a"),
    std::string_view("<style"),
    std::string_view("<title"),
    std::string_view("<b"),
    std::string_view("<body"),
    std::string_view("<br"),
    std::string_view("<p"),
    std::string_view("<!--"),
};

struct Magic {
    std::string_view bytes;
    std::string_view type;
};

// Binary formats are recognised by the magic number at their very first byte.
constexpr std::array kMagic = {
    Magic{std::string_view("\x89PNG\r\n\x1a\n", 8), "image/png"},
    Magic{"GIF87a", "image/gif"},
    Magic{"GIF89a", "image/gif"},
    Magic{"\xFF\xD8\xFF", "image/jpeg"},
    Magic{"%PDF-", "application/pdf"},
    // A byte-order mark says only "text"; the extension then decides which.
    Magic{"\xEF\xBB\xBF", kPlain},
    Magic{"\xFE\xFF", kPlain},
    Magic{"\xFF\xFE", kPlain},
};

std::optional<std::string_view> sniff(std::string_view bytes) {
    for (const Magic& m : kMagic) {
        // A byte-order mark returns here, before the markup test, so HTML that starts with one is
        // typed by its extension.
        if (bytes.starts_with(m.bytes)) return m.type;
    }
    // Bytes 4 to 7 of a RIFF file hold its size, so the second tag is compared at offset 8; 12
    // bytes are the least that hold both tags.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    // Markup may follow white space, and HTML tags are case-insensitive.
    std::size_t start = 0;
    while (start < bytes.size() && is_space(bytes[start])) ++start;
    const std::string_view text = bytes.substr(start);
    for (const std::string_view opening : kHtmlOpenings) {
        // The size test keeps the index below in range. The character after the name keeps "<b"
        // from claiming "<body>": the "o" fails the test and the loop goes on to the "<body"
        // entry.
        if (starts_with_nocase(text, opening) && text.size() > opening.size() &&
            (text[opening.size()] == ' ' || text[opening.size()] == '>')) {
            return "text/html";
        }
    }
    return std::nullopt;
}

// The count is part of the type, so adding an entry means raising it too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kByExtension = {{
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"bin", "application/octet-stream"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
}};

// Only the last "." counts, and case matters: "app.min.js" gives "js" and so text/javascript,
// while "APP.JS" matches no entry and gives text/html. In "v1.2/page" the extension is "2/page",
// which also ends as text/html.
std::string_view by_extension(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return "text/html";
    const std::string_view ext = path.substr(dot + 1);
    for (const auto& [name, type] : kByExtension) {
        if (name == ext) return type;
    }
    return "text/html";
}

}  // namespace

std::string_view content_type(std::string_view path, std::string_view bytes) {
    // An SVG that begins with a comment would be sniffed as text/html, so for this ending the
    // bytes are not consulted.
    if (!path.ends_with(".svg")) {
        if (const auto sniffed = sniff(bytes); sniffed && *sniffed != kPlain) return *sniffed;
    }
    return by_extension(path);
}

}  // namespace vexil::detail
