#pragma once
// Which plug-in commands a page may call, and from which windows.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vexil/json.hpp"

namespace vexil {

// A glob over labels and addresses: "*" matches any run of characters, "?" one character and
// "[...]" one character of a class ("[!...]" negates, "a-z" is a range). Characters are UTF-8
// code points, so "?" matches one Chinese character.
class GlobPattern {
  public:
    // Fails on an unclosed class or malformed UTF-8.
    static std::expected<GlobPattern, std::string> compile(std::string_view text);

    bool matches(std::string_view subject) const;
    const std::string& text() const { return text_; }
    friend bool operator==(const GlobPattern&, const GlobPattern&) = default;

  private:
    explicit GlobPattern(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// "updater:allow-check" is prefix "updater" and name "allow-check"; the core modules have a
// two-part prefix ("core:window"), and "core:default" is prefix "core" and name "default".
struct PermissionId {
    std::string prefix;
    std::string name;

    static std::expected<PermissionId, std::string> parse(std::string_view text);
    std::string to_string() const { return prefix + ':' + name; }
    // The plug-in part of a command key: the prefix without "core:".
    std::string plugin() const;
    friend bool operator==(const PermissionId&, const PermissionId&) = default;
};

// What a granted permission lets a page do with its commands' arguments.
struct ScopeValues {
    std::vector<Json> allow;
    std::vector<Json> deny;
    bool empty() const { return allow.empty() && deny.empty(); }
    friend bool operator==(const ScopeValues&, const ScopeValues&) = default;
};

// A set of windows and the permissions granted to their pages.
struct Capability {
    std::string identifier;
    std::string description;
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    std::vector<PermissionId> permissions;
    std::optional<std::vector<GlobPattern>> remote_urls;  // none: no remote page
    bool local = true;
    std::optional<std::vector<std::string>> platforms;  // none: every platform
};

// One permission of a plug-in: the commands it allows or denies, with scope values.
struct ManifestPermission {
    std::string identifier;  // "allow-hide"
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    ScopeValues scope;
};

// A named group of permissions. A member is a name of the same plug-in ("allow-check") or a
// whole identifier ("core:path:default").
struct ManifestSet {
    std::string identifier;
    std::vector<std::string> members;
};

// Everything one plug-in offers to grant; the derivation reads it, the check never does.
struct PermissionManifest {
    std::optional<std::vector<std::string>> default_set;
    std::vector<ManifestPermission> permissions;
    std::vector<ManifestSet> sets;
};

// Keyed by permission prefix: "updater", "core:window", "core".
using PermissionManifests = std::map<std::string, PermissionManifest, std::less<>>;

struct LocalPages {
    friend bool operator==(const LocalPages&, const LocalPages&) = default;
};
struct RemotePages {
    GlobPattern url;
    friend bool operator==(const RemotePages&, const RemotePages&) = default;
};
using ExecutionContext = std::variant<LocalPages, RemotePages>;

struct AllowedCommandEntry {
    std::optional<std::uint64_t> scope;  // key into the command scopes
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    ExecutionContext context;
    friend bool operator==(const AllowedCommandEntry&, const AllowedCommandEntry&) = default;
};

// "plugin:<plug-in>|<command>" to the grants that reach it, in ascending byte order of the key.
using AllowedCommandTable = std::map<std::string, std::vector<AllowedCommandEntry>, std::less<>>;

// The resolved permission tables that the shell checks every page call against.
struct Acl {
    AllowedCommandTable allowed;
    AllowedCommandTable denied;
    std::map<std::uint64_t, ScopeValues> command_scopes;
    std::map<std::string, ScopeValues, std::less<>> global_scopes;
    // Off: the application's own commands (names without "plugin:") pass unchecked.
    bool check_own_commands = false;

    // Refuses with "Command {} not allowed by ACL" and the whole invoked name. A page is local
    // only when its address lies under `shell_origin`; each window has one web view, labelled
    // like the window.
    std::expected<void, std::string> check(std::string_view invoked_name,
                                           std::string_view window_label, std::string_view page_url,
                                           std::string_view shell_origin) const;

    friend bool operator==(const Acl&, const Acl&) = default;
};

// Expands the capabilities' permissions through the manifests into the tables; fails on an
// identifier that names no plug-in, permission or set.
std::expected<Acl, std::string> resolve_acl(std::span<const Capability> capabilities,
                                            const PermissionManifests& manifests);

// True when `page_url` is served under `shell_origin` ("vexil://localhost").
bool is_local_page(std::string_view page_url, std::string_view shell_origin);

}  // namespace vexil
