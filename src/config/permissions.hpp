#pragma once
#include <expected>
#include <string>
#include <vexil/acl.hpp>

namespace kestrel::config {

// The one capability: what the pages of the main window and the floating clock may call.
std::expected<vexil::Capability, std::string> default_capability();

// What each plug-in the program uses offers to grant. Only the derivation of the tables reads
// these; the program carries the tables already derived.
vexil::PermissionManifests permission_manifests();

// The permission tables as `default_capability()` and `permission_manifests()` resolve them.
// The build derives them (tools/derive-permissions) and the program carries the result, so
// nothing is expanded at start.
std::expected<vexil::Acl, std::string> permission_tables();

}  // namespace kestrel::config
