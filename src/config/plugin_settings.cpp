/*
 * Puts the updater's endpoint and public key, fixed at compile time by two macros, into JSON
 * settings keyed by plug-in name. A build that leaves out either macro stops with an error.
 */
#include "config/plugin_settings.hpp"

#ifndef KESTREL_UPDATER_ENDPOINT
#error "KESTREL_UPDATER_ENDPOINT is set by the build (CMakeLists.txt)"
#endif
#ifndef KESTREL_UPDATER_PUBKEY
#error "KESTREL_UPDATER_PUBKEY is set by the build (CMakeLists.txt)"
#endif

namespace kestrel::config {

std::string_view updater_endpoint() { return KESTREL_UPDATER_ENDPOINT; }
std::string_view updater_pubkey() { return KESTREL_UPDATER_PUBKEY; }

vexil::PluginSettings plugin_settings() {
    vexil::Json updater = vexil::Json::object();
    // The single endpoint goes in as a one-element array.
    updater["endpoints"] = vexil::Json::array({std::string(updater_endpoint())});
    updater["pubkey"] = std::string(updater_pubkey());
    updater["active"] = true;
    return {
        {"updater", std::move(updater)},
        {"notification", vexil::Json{{"active", true}}},
    };
}

}  // namespace kestrel::config
