#pragma once
#include <expected>
#include <string>
#include <vector>
#include <vexil/acl.hpp>

namespace kestrel::config {

// What the pages of the main window and the floating clock may call.
std::expected<vexil::Capability, std::string> default_capability();

// What the main window's page alone may call: the durable copy of its stored texts.
std::expected<vexil::Capability, std::string> main_window_capability();

// Every capability above, in the order the tables are derived from them.
std::expected<std::vector<vexil::Capability>, std::string> capabilities();

// What each plug-in the program uses offers to grant. Only the derivation of the tables reads
// these; the program carries the tables already derived.
vexil::PermissionManifests permission_manifests();

// The permission tables as `capabilities()` and `permission_manifests()` resolve them.
// The build derives them (tools/derive-permissions) and the program carries the result, so
// nothing is expanded at start.
std::expected<vexil::Acl, std::string> permission_tables();

}  // namespace kestrel::config
