/*
 * Turns the text of an update manifest into a checked Manifest and picks the package for this
 * platform from it. read_manifest parses the JSON under a nesting bound, then checks the version,
 * the optional texts and the packages in turn; the first fault ends it with a short reason. It
 * fills either the platforms map or the single package, and choose_package relies on that split.
 * The only state kept between calls is the list of platform keys.
 */
#include "plugins/updater/manifest.hpp"

#include <fmt/format.h>

#include <array>

namespace vexil::updater {
namespace {

// The raw manifest travels to the page and is copied and written out recursively; a small
// bound on nesting keeps a hostile manifest from exhausting the stack.
constexpr int kMaxDepth = 32;

// An absent key and a null both give an empty optional; the error side is kept for a value of
// another type. Callers must test the outer result before the inner one.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& object,
                                                                     const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) return std::unexpected(fmt::format("\"{}\" is not a text", key));
    return it->get<std::string>();
}

std::expected<Package, std::string> read_package(const Json& object, std::string_view where) {
    if (!object.is_object()) return std::unexpected(fmt::format("{} is not an object", where));
    Package package;
    // Pairs each key with the field it fills, so both go through the same check; url is the one
    // named when both are absent.
    for (const auto& [key, field] :
         {std::pair{"url", &package.url}, std::pair{"signature", &package.signature}}) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string()) {
            return std::unexpected(fmt::format("{} has no text \"{}\"", where, key));
        }
        *field = it->get<std::string>();
    }
    return package;
}

bool digits(std::string_view text, std::size_t at, std::size_t count) {
    if (text.size() < at + count) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Does no checks of its own: digits() must have accepted the same range before.
int number(std::string_view text, std::size_t at, std::size_t count) {
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

}  // namespace

// The shortest accepted text, such as "2026-04-14T08:05:09Z", has 20 characters. The length test
// stands before the single-character tests so that t[4] to t[19] exist.
bool is_rfc3339(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
    if (!digits(t, 0, 4) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' ||
        !digits(t, 8, 2) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || !digits(t, 11, 2) ||
        t[13] != ':' || !digits(t, 14, 2) || t[16] != ':' || !digits(t, 17, 2)) {
        return false;
    }
    const int month = number(t, 5, 2);
    const int day = number(t, 8, 2);
    // A second of 60 is let through for leap seconds.
    if (month < 1 || month > 12 || day < 1 || day > 31 || number(t, 11, 2) > 23 ||
        number(t, 14, 2) > 59 || number(t, 17, 2) > 60) {
        return false;
    }
    // Index 19 is just behind the seconds. With ".5+02:00" there, i stops at 21 and the zone is
    // "+02:00"; a dot without a digit is refused.
    std::size_t i = 19;
    if (t[i] == '.') {
        const auto start = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == start) return false;
    }
    const auto zone = t.substr(i);
    if (zone == "Z" || zone == "z") return true;
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) &&
           zone[3] == ':' && digits(zone, 4, 2) && number(zone, 1, 2) <= 23 &&
           number(zone, 4, 2) <= 59;
}

std::expected<Manifest, std::string> read_manifest(std::string_view text) {
    bool too_deep = false;
    const Json::parser_callback_t depth_guard = [&too_deep](int depth, Json::parse_event_t, Json&) {
        // Returning false only drops the value in question, so the flag is what lets the whole
        // manifest be refused afterwards.
        if (depth > kMaxDepth) too_deep = true;
        return !too_deep;
    };
    // With exceptions off, bad JSON comes back as a discarded value. too_deep is asked first
    // because dropped values can leave a discarded result too.
    Json raw = Json::parse(text, depth_guard, false);
    if (too_deep) return std::unexpected(fmt::format("nested deeper than {} levels", kMaxDepth));
    if (raw.is_discarded()) return std::unexpected("not JSON");
    if (!raw.is_object()) return std::unexpected("not a JSON object");

    Manifest m;
    const auto version = raw.find("version");
    if (version == raw.end() || !version->is_string()) {
        return std::unexpected("no text \"version\"");
    }
    m.version_text = version->get<std::string>();
    const auto parsed = SemVer::parse(m.version_text);
    if (!parsed) {
        return std::unexpected(fmt::format("\"{}\" is not a semantic version", m.version_text));
    }
    m.version = *parsed;

    auto notes = optional_text(raw, "notes");
    if (!notes) return std::unexpected(notes.error());
    m.notes = std::move(*notes);
    auto date = optional_text(raw, "pub_date");
    if (!date) return std::unexpected(date.error());
    if (*date && !is_rfc3339(**date)) {
        return std::unexpected(fmt::format("\"{}\" is not an RFC 3339 date", **date));
    }
    m.pub_date = std::move(*date);

    if (const auto platforms = raw.find("platforms"); platforms != raw.end()) {
        if (!platforms->is_object()) return std::unexpected("\"platforms\" is not an object");
        // Every entry must be complete, even those for other platforms: one bad entry refuses the
        // manifest.
        for (const auto& [key, entry] : platforms->items()) {
            auto package = read_package(entry, fmt::format("platform \"{}\"", key));
            if (!package) return std::unexpected(package.error());
            m.platforms.emplace(key, std::move(*package));
        }
    } else {
        auto package = read_package(raw, "the manifest");
        if (!package) return std::unexpected(package.error());
        m.package = std::move(*package);
    }
    // Moved last, since version and platforms above point into raw.
    m.raw = std::move(raw);
    return m;
}

std::span<const std::string> platform_keys() {
    // Built on the first call and kept, so the returned span stays valid. On x86_64 the keys are
    // "linux-x86_64-deb" and "linux-x86_64".
    static const std::array<std::string, 2> keys = {
        fmt::format("{}-{}-{}", kTarget, kArch, kBundleType), fmt::format("{}-{}", kTarget, kArch)};
    return keys;
}

std::expected<Package, std::string> choose_package(const Manifest& manifest) {
    if (manifest.package) return *manifest.package;
    const auto keys = platform_keys();
    for (const auto& key : keys) {
        if (const auto it = manifest.platforms.find(key); it != manifest.platforms.end()) {
            return it->second;
        }
    }
    return std::unexpected(
        fmt::format("None of the platform keys `{}`, `{}` was found in the manifest's `platforms` "
                    "object",
                    keys[0], keys[1]));
}

}  // namespace vexil::updater
