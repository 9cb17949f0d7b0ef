#pragma once
#include <expected>
#include <optional>
#include <stop_token>
#include <string>

#include "plugins/updater/manifest.hpp"
#include "plugins/updater/updater_config.hpp"
#include "vexil/json.hpp"

namespace vexil::updater {

inline constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";
inline constexpr std::string_view kNoValidRelease =
    "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";

// A newer version on offer, with the package for this platform.
struct Update {
    std::string current_version;
    Manifest manifest;
    Package package;
};

// The endpoint's address with the placeholders {{current_version}}, {{target}}, {{arch}} and
// {{bundle_type}} replaced.
std::string endpoint_address(std::string_view endpoint, const SemVer& current);

// Asks the endpoints in order for the manifest: an update when it offers a newer version than
// the running one, none when it does not (or the server answers 204), or the failure's text.
std::expected<std::optional<Update>, std::string> check_for_update(const UpdaterConfig& config,
                                                                   std::stop_token stop);

// The update record the page receives; `rid` names the update in later calls.
Json update_record(const Update& update, std::uint64_t rid);

}  // namespace vexil::updater
