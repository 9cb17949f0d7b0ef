#pragma once
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vexil/json.hpp"

namespace vexil {

// The updater's section of the plug-in settings, as the updater uses it.
struct UpdaterSettings {
    std::vector<std::string> endpoints;  // tried in order
    std::string pubkey;                  // base64 of a minisign public-key text
    // A PEM file of extra certificate authorities to trust besides the system's store; only a
    // test build's configuration names one.
    std::string ca_file;
    // How long a download may stay under the low-speed limit before it is given up (30 s when
    // unset); only a test build's configuration sets one, so that its tests need not wait.
    std::optional<std::chrono::seconds> low_speed_window;
};

// Reads and checks the section (null when it is absent). Keys it does not know are skipped.
// Fails with the reason alone; the updater puts it into its set-up failure text.
std::expected<UpdaterSettings, std::string> read_updater_settings(const Json& section);

// "Error deserializing 'plugins.NAME' within your Vexil configuration: REASON"
std::string settings_error(std::string_view plugin, std::string_view reason);

}  // namespace vexil
