/*
 * Finds out whether a newer release is on offer. Endpoints are tried in order: the placeholders
 * are filled in, the manifest is gathered in memory and parsed, and a failed fetch moves on to the
 * next endpoint, while a valid manifest or a 204 ends the search. Only then are the versions
 * compared and a package for this platform chosen. Details of an unusable answer go to the debug
 * log, and the caller gets a general text instead.
 */
#include "plugins/updater/check.hpp"

#include <fmt/format.h>

#include <array>

#include "plugins/updater/http_get.hpp"
#include "plugins/updater/version_order.hpp"
#include "vexil/log.hpp"

namespace vexil::updater {
namespace {

constexpr std::string_view kLogTarget = "vexil::updater";

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, or the loop would never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool is_https(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

// One endpoint: a manifest, none for 204, or the failure's text.
std::expected<std::optional<Manifest>, std::string> fetch_manifest(const UpdaterConfig& config,
                                                                   const std::string& url,
                                                                   std::stop_token stop) {
    const HttpGet request{
        .url = url,
        .accept = "application/json",
        .user_agent = config.user_agent,
        .ca_file = config.settings.ca_file,
        .max_bytes = config.limits.manifest_bytes,
        .connect_timeout = config.limits.connect_timeout,
        .total_timeout = config.limits.manifest_timeout,
    };
    std::string body;
    const auto answer = http_get(
        request,
        [&body](std::span<const char> chunk,
                const HttpAnswer&) -> std::expected<void, std::string> {
            body.append(chunk.data(), chunk.size());
            return {};
        },
        std::move(stop));
    if (!answer) {
        const auto& f = answer.error();
        // A refused status and an oversized body are logged with their details and reported under
        // the general text; the other kinds pass on their own text.
        switch (f.kind) {
            case HttpFailure::Kind::Status:
                log(Level::Debug, kLogTarget, fmt::format("{} answered {}", url, f.status));
                return std::unexpected(std::string(kNoValidRelease));
            case HttpFailure::Kind::TooLarge:
                log(Level::Debug, kLogTarget,
                    fmt::format("{} sent a manifest over {} bytes", url,
                                config.limits.manifest_bytes));
                return std::unexpected(std::string(kNoValidRelease));
            default:
                return std::unexpected(f.text);
        }
    }
    // Looked at before parsing, because a 204 carries no body that could be a manifest.
    if (answer->status == 204) return std::nullopt;
    auto manifest = read_manifest(body);
    if (!manifest) {
        log(Level::Debug, kLogTarget,
            fmt::format("{} sent no valid manifest: {}", url, manifest.error()));
        return std::unexpected(std::string(kNoValidRelease));
    }
    return std::move(*manifest);
}

}  // namespace

// A placeholder may occur several times or not at all; an endpoint without any comes back
// unchanged.
std::string endpoint_address(std::string_view endpoint, const SemVer& current) {
    std::string url(endpoint);
    replace_all(url, "{{current_version}}", current.to_string());
    replace_all(url, "{{target}}", kTarget);
    replace_all(url, "{{arch}}", kArch);
    replace_all(url, "{{bundle_type}}", kBundleType);
    return url;
}

std::expected<std::optional<Update>, std::string> check_for_update(const UpdaterConfig& config,
                                                                   std::stop_token stop) {
    const auto& endpoints = config.settings.endpoints;
    if (endpoints.empty()) return std::unexpected(std::string(kNoEndpoints));
    std::string last_error;
    std::optional<Manifest> manifest;
    for (const auto& endpoint : endpoints) {
        // Ends the whole check instead of moving on to the next endpoint. An endpoint is tested
        // only when its turn comes, that is, after those before it have failed.
        if (!is_https(endpoint)) return std::unexpected(std::string(kInsecureEndpoint));
        auto fetched =
            fetch_manifest(config, endpoint_address(endpoint, config.current_version), stop);
        if (fetched) {
            // A 204 counts as a full answer: the remaining endpoints are not asked.
            if (!*fetched) return std::nullopt;
            manifest = std::move(**fetched);
            break;
        }
        // Each failure replaces the one before, so when three endpoints fail the caller learns the
        // reason of the third.
        last_error = std::move(fetched.error());
    }
    if (!manifest) return std::unexpected(last_error);
    // An equal or older version is no update: with 1.4.0 running, 1.4.0 and 1.3.9 end here and
    // 1.5.0 goes on. As this comes before the choice of a package, a release without one for this
    // platform is an error only if it is newer.
    if (compare_versions(manifest->version, config.current_version) <= 0) return std::nullopt;
    auto package = choose_package(*manifest);
    if (!package) return std::unexpected(package.error());
    return Update{config.current_version.to_string(), std::move(*manifest), std::move(*package)};
}

// A missing date or missing notes become null rather than being left out, so the record has the
// same six keys each time. The notes go out under "body".
Json update_record(const Update& update, std::uint64_t rid) {
    const auto or_null = [](const std::optional<std::string>& text) {
        return text ? Json(*text) : Json(nullptr);
    };
    return {{"rid", rid},
            {"currentVersion", update.current_version},
            {"version", update.manifest.version_text},
            {"date", or_null(update.manifest.pub_date)},
            {"body", or_null(update.manifest.notes)},
            {"rawJson", update.manifest.raw}};
}

}  // namespace vexil::updater
