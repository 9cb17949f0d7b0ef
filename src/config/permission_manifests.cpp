/*
 * Spells out, per plug-in and core module, which permissions exist, which commands they allow or
 * deny and which of them form the default set. permission_manifests() fills one map, through
 * helpers that turn short command names into allow/deny pairs. Names are written with hyphens and
 * converted to underscored command names on the way in. A default set refers to permissions by
 * name only, so its members have to match the permissions' names exactly.
 */
#include <algorithm>
#include <initializer_list>

#include "config/permissions.hpp"

namespace kestrel::config {
namespace {

using vexil::ManifestPermission;
using vexil::PermissionManifest;

// A permission name's command: "start-dragging" names `start_dragging`.
std::string command_of(std::string_view name) {
    // Each hyphen is replaced, not just the first: `is-always-on-top` gives `is_always_on_top`. A
    // name without hyphens comes back unchanged.
    std::string command(name);
    std::ranges::replace(command, '-', '_');
    return command;
}

// "allow-<name>" and "deny-<name>" for each command.
void add_commands(PermissionManifest& manifest, std::initializer_list<std::string_view> names) {
    // Each name adds two permissions, one with the command in the allowed list and one with it in
    // the denied list: `emit-to` gives `allow-emit-to` and `deny-emit-to`, both for `emit_to`.
    // Entries are appended, so this can be called again on a manifest that already has some.
    for (const auto name : names) {
        manifest.permissions.push_back({"allow-" + std::string(name), {command_of(name)}, {}, {}});
        manifest.permissions.push_back({"deny-" + std::string(name), {}, {command_of(name)}, {}});
    }
}

// Builds the names only. The permissions themselves come from add_commands, so both have to use
// the same `allow-` prefix.
std::vector<std::string> allow_each(std::initializer_list<std::string_view> names) {
    std::vector<std::string> members;
    for (const auto name : names) members.push_back("allow-" + std::string(name));
    return members;
}

// A plug-in whose default set allows each of its commands.
PermissionManifest granting_all(std::initializer_list<std::string_view> names) {
    // One list feeds both the default set and the permissions, so the two can't drift apart. The
    // deny permissions are created too but stay out of the default set.
    PermissionManifest manifest;
    manifest.default_set = allow_each(names);
    add_commands(manifest, names);
    return manifest;
}

// The core modules' default sets, members in the order the modules list them.
void add_core(vexil::PermissionManifests& manifests) {
    manifests["core:path"] = granting_all({"resolve-directory", "resolve", "normalize", "join",
                                           "dirname", "extname", "basename", "is-absolute"});
    manifests["core:event"] = granting_all({"listen", "unlisten", "emit", "emit-to"});
    // This assignment replaces the whole manifest, so the extra commands further down have to be
    // added after it.
    manifests["core:window"] = granting_all({"get-all-windows",    "scale-factor",
                                             "inner-position",     "outer-position",
                                             "inner-size",         "outer-size",
                                             "is-fullscreen",      "is-minimized",
                                             "is-maximized",       "is-focused",
                                             "is-decorated",       "is-resizable",
                                             "is-maximizable",     "is-minimizable",
                                             "is-closable",        "is-visible",
                                             "is-enabled",         "title",
                                             "current-monitor",    "primary-monitor",
                                             "monitor-from-point", "available-monitors",
                                             "cursor-position",    "theme",
                                             "is-always-on-top",   "internal-toggle-maximize"});
    // Granted one by one, outside the window module's default set.
    add_commands(manifests["core:window"], {"hide", "show", "start-dragging"});
    manifests["core:webview"] = granting_all(
        {"get-all-webviews", "webview-position", "webview-size", "internal-toggle-devtools"});
    manifests["core:app"] = granting_all({"version", "name", "vexil-version", "identifier",
                                          "bundle-type", "register-listener", "remove-listener"});
    manifests["core:image"] = granting_all({"new", "from-bytes", "from-path", "rgba", "size"});
    manifests["core:resources"] = granting_all({"close"});
    manifests["core:menu"] = granting_all({"new",
                                           "append",
                                           "prepend",
                                           "insert",
                                           "remove",
                                           "remove-at",
                                           "items",
                                           "get",
                                           "popup",
                                           "create-default",
                                           "set-as-app-menu",
                                           "set-as-window-menu",
                                           "text",
                                           "set-text",
                                           "is-enabled",
                                           "set-enabled",
                                           "set-accelerator",
                                           "set-as-windows-menu-for-nsapp",
                                           "set-as-help-menu-for-nsapp",
                                           "is-checked",
                                           "set-checked",
                                           "set-icon"});
    manifests["core:tray"] =
        granting_all({"new", "get-by-id", "remove-by-id", "set-icon", "set-menu", "set-tooltip",
                      "set-title", "set-visible", "set-temp-dir-path", "set-icon-as-template",
                      "set-show-menu-on-left-click"});
    // A set of sets: `core` gets no permissions of its own, and its members are the default sets
    // of the modules above. A new module becomes part of it only when it is listed here as well.
    manifests["core"].default_set = std::vector<std::string>{
        "core:path:default",      "core:event:default", "core:window:default",
        "core:webview:default",   "core:app:default",   "core:image:default",
        "core:resources:default", "core:menu:default",  "core:tray:default"};
}

// The message dialogs: asking and confirming are shown through `message` too.
PermissionManifest dialog() {
    PermissionManifest manifest;
    // The three kinds differ in name only: `allow-ask` and `allow-confirm` both allow the command
    // `message`. No default set is assigned, so a capability has to name the kinds it wants.
    // `kind` is a std::string because two string literals can't be joined with `+`.
    for (const std::string kind : {"message", "ask", "confirm"}) {
        manifest.permissions.push_back({"allow-" + kind, {"message"}, {}, {}});
        manifest.permissions.push_back({"deny-" + kind, {}, {"message"}, {}});
    }
    return manifest;
}

// The link opener: its default set opens links of four schemes and reveals items in folders.
PermissionManifest opener() {
    PermissionManifest manifest;
    add_commands(manifest, {"open-url", "reveal-item-in-dir"});
    // Allows no command by itself. It only carries the url scope, one entry per pattern, and so
    // stands in the default set beside `allow-open-url`.
    ManifestPermission urls{"allow-default-urls", {}, {}, {}};
    for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        urls.scope.allow.push_back(vexil::Json{{"url", url}});
    }
    manifest.permissions.push_back(std::move(urls));
    manifest.default_set = std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                                    "allow-default-urls"};
    return manifest;
}

// No default set is assigned, so `exit` and `restart` have to be granted by name.
PermissionManifest process() {
    PermissionManifest manifest;
    add_commands(manifest, {"exit", "restart"});
    return manifest;
}

}  // namespace

// The keys are what stands before the last colon of a granted name: `core:window:allow-hide` means
// `allow-hide` in `core:window`.
vexil::PermissionManifests permission_manifests() {
    vexil::PermissionManifests manifests;
    manifests["autostart"] = granting_all({"enable", "disable", "is-enabled"});
    add_core(manifests);
    manifests["dialog"] = dialog();
    manifests["log"] = granting_all({"log"});
    manifests["opener"] = opener();
    manifests["process"] = process();
    manifests["store"] = granting_all({"read", "write"});
    manifests["updater"] = granting_all({"check", "download", "install", "download-and-install"});
    return manifests;
}

}  // namespace kestrel::config
