/*
 * Turns the updater's JSON section into an `UpdaterSettings`, or into the text of the first
 * problem met. `read_updater_settings` looks up the two required keys, hands the endpoint list to
 * `read_endpoints`, which tests each address through `scheme_of`, and then reads the optional
 * keys. Nothing is kept between calls, and a failure yields no partial settings. `settings_error`
 * wraps such a reason for the caller that reports it.
 */
#include "plugins/updater_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/json_reason.hpp"

namespace vexil {
namespace {

// The scheme of an absolute address "scheme://host...", lower-cased; none for anything else.
std::optional<std::string> scheme_of(std::string_view url) {
    const auto end = url.find("://");
    if (end == std::string_view::npos || end == 0 || url.size() == end + 3) return std::nullopt;
    std::string scheme(url.substr(0, end));
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::nullopt;
    for (char& c : scheme) {
        // The character functions are undefined for negative values, which a plain char may hold
        // for non-ASCII bytes.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return std::nullopt;
        c = static_cast<char>(std::tolower(u));
    }
    return scheme;
}

// Stops at the first bad item; an empty array passes and gives an empty list.
std::expected<std::vector<std::string>, std::string> read_endpoints(const Json& value) {
    if (!value.is_array()) return std::unexpected(json_wrong_type(value, "a sequence"));
    std::vector<std::string> endpoints;
    for (const auto& item : value) {
        if (!item.is_string()) return std::unexpected(json_wrong_type(item, "a string"));
        const auto url = item.get<std::string>();
        const auto scheme = scheme_of(url);
        if (!scheme)
            return std::unexpected(fmt::format("invalid endpoint `{}`: not an absolute URL", url));
        if (*scheme != "https") {
            return std::unexpected(
                "The configured updater endpoint must use a secure protocol like `https`.");
        }
        endpoints.push_back(url);
    }
    return endpoints;
}

}  // namespace

std::expected<UpdaterSettings, std::string> read_updater_settings(const Json& section) {
    if (!section.is_object()) return std::unexpected(json_wrong_type(section, "a map"));
    const auto endpoints = section.find("endpoints");
    if (endpoints == section.end()) return std::unexpected("missing field `endpoints`");
    const auto pubkey = section.find("pubkey");
    // Both keys must exist before either value is examined, so a missing key is reported ahead of
    // a malformed endpoint.
    if (pubkey == section.end()) return std::unexpected("missing field `pubkey`");

    UpdaterSettings settings;
    auto urls = read_endpoints(*endpoints);
    if (!urls) return std::unexpected(urls.error());
    settings.endpoints = std::move(*urls);
    if (!pubkey->is_string()) return std::unexpected(json_wrong_type(*pubkey, "a string"));
    settings.pubkey = pubkey->get<std::string>();
    if (const auto ca = section.find("ca_file"); ca != section.end()) {
        if (!ca->is_string()) return std::unexpected(json_wrong_type(*ca, "a string"));
        settings.ca_file = ca->get<std::string>();
    }
    if (const auto window = section.find("low_speed_window"); window != section.end()) {
        // The type test comes first so that the number is only read from an integer; 0, 3601 and
        // 30.5 are all refused.
        if (!window->is_number_integer() || window->get<std::int64_t>() < 1 ||
            window->get<std::int64_t>() > 3600) {
            return std::unexpected(json_wrong_type(*window, "seconds from 1 to 3600"));
        }
        settings.low_speed_window = std::chrono::seconds(window->get<std::int64_t>());
    }
    return settings;
}

std::string settings_error(std::string_view plugin, std::string_view reason) {
    return fmt::format("Error deserializing 'plugins.{}' within your Vexil configuration: {}",
                       plugin, reason);
}

}  // namespace vexil
