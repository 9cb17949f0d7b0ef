#pragma once
#include <string_view>
#include <vexil/config.hpp>

namespace kestrel::config {

// Build settings (CMake cache variables KESTREL_UPDATER_ENDPOINT and KESTREL_UPDATER_PUBKEY).
std::string_view updater_endpoint();
std::string_view updater_pubkey();  // base64 of the minisign public-key file

// The plug-in settings: the updater's endpoint and key, and an unused "notification" section.
vexil::PluginSettings plugin_settings();

}  // namespace kestrel::config
