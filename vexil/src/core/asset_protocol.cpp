/*
 * Turns a request URL into an asset response. The URL is reduced to a path, the path is looked up
 * as a normalised key, and on a miss up to three fallbacks are tried, the last being index.html,
 * so an unknown route still gets the main page. Log records are collected in the response, not
 * written here. If index.html cannot be read either, the answer has status 500.
 */
#include <algorithm>
#include <array>

#include "core/asset_content_type.hpp"
#include "core/asset_text.hpp"
#include "vexil/assets.hpp"

namespace vexil {

namespace {

constexpr std::string_view kTarget = "vexil::manager";

// The requested path: what follows the origin, up to the query or fragment, with one
// trailing "/" dropped, percent-decoded, then "index.html" when empty or without one
// leading "/".
std::string requested_path(std::string_view url, std::string_view origin) {
    // With "/docs/?q=1" after the origin, this line leaves "/docs/", the trailing slash goes next,
    // and the result is "docs".
    url = url.substr(0, url.find_first_of("?#"));
    // A URL that does not start with `origin` counts as an empty path and so asks for index.html.
    std::string_view rest = url.starts_with(origin) ? url.substr(origin.size()) : "";
    if (rest.ends_with('/')) rest.remove_suffix(1);
    std::string path = detail::utf8_lossy(detail::percent_decode(rest));
    if (path.empty()) return "index.html";
    if (path.starts_with('/')) path.erase(0, 1);
    return path;
}

// "/" followed by the path's parts joined by "/"; "/" and "\" both separate, empty parts vanish.
std::string key_of(std::string_view path) {
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        // For the last part find_first_of gives npos, which min turns into the size; `start` then
        // passes the size and the loop ends. The path "a//b\c" becomes "/a/b/c".
        const auto end = std::min(path.find_first_of("/\\", start), path.size());
        if (end > start) {
            key += '/';
            key.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return key.empty() ? "/" : key;
}

// An asset with the key that matched, which may be a fallback's key and not the requested one;
// serve_asset uses it to recognise pages.
struct Found {
    std::string key;
    std::string bytes;
};

std::optional<Found> lookup(const AssetTable& table, const std::string& candidate) {
    std::string key = key_of(candidate);
    auto bytes = table.get(key);
    // An entry that fails to decompress looks the same as an absent one, so it also leads on to
    // the fallbacks.
    if (!bytes) return std::nullopt;
    return Found{std::move(key), std::move(*bytes)};
}

std::string replace_placeholders(std::string_view pattern, std::string_view value) {
    std::string out;
    std::size_t start = 0;
    for (auto at = pattern.find("{}"); at != std::string_view::npos;
         at = pattern.find("{}", start)) {
        out.append(pattern.substr(start, at - start)).append(value);
        // The search resumes in the pattern, not in the output, so a "{}" inside the inserted
        // value is left alone.
        start = at + 2;
    }
    return out.append(pattern.substr(start));
}

// The path itself, then each fallback preceded by the record that announces it.
std::optional<Found> find_with_fallbacks(const AssetTable& table, const std::string& path,
                                         std::vector<LogRecord>& records) {
    if (auto found = lookup(table, path)) return found;
    struct Fallback {
        std::string_view note;
        std::string candidate;
    };
    const std::array<Fallback, 3> fallbacks = {{
        {"Asset `{}` not found; fallback to {}.html", path + ".html"},
        {"Asset `{}` not found; fallback to {}/index.html", path + "/index.html"},
        {"Asset `{}` not found; fallback to index.html", "index.html"},
    }};
    // For "docs" the candidates are docs.html, docs/index.html and index.html. Each record is
    // pushed before its lookup, so a hit on docs/index.html leaves two records.
    for (const Fallback& fallback : fallbacks) {
        records.push_back(
            {Level::Debug, std::string(kTarget), replace_placeholders(fallback.note, path)});
        if (auto found = lookup(table, fallback.candidate)) return found;
    }
    return std::nullopt;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Names are compared without regard to ASCII case, and the first match wins. The view points into
// this response, so it must not outlive it.
std::optional<std::string_view> AssetResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (std::ranges::equal(key, name, {}, ascii_lower, ascii_lower)) return value;
    }
    return std::nullopt;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view url, std::string_view origin) {
    AssetResponse response;
    const std::string path = requested_path(url, origin);
    auto found = find_with_fallbacks(table, path, response.records);
    if (!found) {
        std::string text = "asset not found: " + path;
        response.records.push_back({Level::Error, std::string(kTarget), text});
        response.status = 500;
        response.headers = {{"Content-Type", "text/plain"},
                            {"Access-Control-Allow-Origin", std::string(origin)}};
        response.body = std::move(text);
        return response;
    }
    // Must come before the bytes are moved out below. The type goes by the requested path, not the
    // key found: "docs" answered from docs.html has no extension, so unless its bytes match a
    // signature it becomes text/html.
    const std::string_view type = detail::content_type(path, found->bytes);
    response.headers = {{"Content-Type", std::string(type)},
                        {"Access-Control-Allow-Origin", std::string(origin)}};
    // Pages go out as UTF-8 text; every other asset exactly as stored.
    std::string body =
        found->key.ends_with(".html") ? detail::utf8_lossy(found->bytes) : std::move(found->bytes);
    response.body = std::move(body);
    return response;
}

}  // namespace vexil
