/*
 * Builds the Acl tables from capabilities and the plug-ins' permission manifests. For each
 * capability that applies to this platform, resolve_acl expands the granted identifiers into
 * permissions, gathers their commands and scope values under keys such as plugin:window|show, and
 * adds one entry per key and execution context. Scope values tied to commands are stored apart,
 * and entries refer to them by number. The first identifier that cannot be resolved ends the whole
 * run with an error.
 */
#include <fmt/format.h>

#include <algorithm>

#include "vexil/acl.hpp"

namespace vexil {
namespace {

#if defined(_WIN32)
constexpr std::string_view kPlatform = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kPlatform = "macOS";
#else
constexpr std::string_view kPlatform = "linux";
#endif

// Sets nest only a few levels deep; anything deeper is a set that contains itself.
constexpr int kMaxDepth = 16;

bool valid_part(std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// A permission that a granted identifier reaches, with the plug-in its commands belong to.
struct Leaf {
    // Points into the manifests, which must outlive the leaf.
    const ManifestPermission* permission;
    std::string plugin;
};

std::expected<void, std::string> expand(const PermissionId& id,
                                        const PermissionManifests& manifests,
                                        std::vector<Leaf>& leaves, int depth) {
    // A granted identifier starts at depth 0, so its members may nest 16 levels below it. Two sets
    // that name each other are stopped at depth 17 instead of recursing without end.
    if (depth > kMaxDepth) {
        return std::unexpected(fmt::format("permission set `{}` contains itself", id.to_string()));
    }
    const auto manifest = manifests.find(id.prefix);
    if (manifest == manifests.end()) {
        return std::unexpected(
            fmt::format("permission `{}` names an unknown plug-in", id.to_string()));
    }
    const PermissionManifest& m = manifest->second;
    const std::vector<std::string>* members = nullptr;
    // The name default is looked up only in default_set. Other names are tried as a set first, so
    // a set hides a permission of the same name.
    if (id.name == "default") {
        if (!m.default_set) {
            return std::unexpected(fmt::format("plug-in `{}` has no default set", id.prefix));
        }
        members = &*m.default_set;
    } else if (const auto set = std::ranges::find(m.sets, id.name, &ManifestSet::identifier);
               set != m.sets.end()) {
        members = &set->members;
    } else if (const auto p =
                   std::ranges::find(m.permissions, id.name, &ManifestPermission::identifier);
               p != m.permissions.end()) {
        leaves.push_back({&*p, id.plugin()});
        return {};
    } else {
        return std::unexpected(fmt::format("unknown permission `{}`", id.to_string()));
    }
    for (const auto& member : *members) {
        // A bare member belongs to the same manifest: within core:window, allow-show means
        // core:window:allow-show. A member with a colon is parsed as a full identifier and can
        // lead to another plug-in.
        PermissionId member_id{id.prefix, member};
        if (member.find(':') != std::string::npos) {
            auto parsed = PermissionId::parse(member);
            if (!parsed) return std::unexpected(parsed.error());
            member_id = std::move(*parsed);
        }
        if (auto ok = expand(member_id, manifests, leaves, depth + 1); !ok) return ok;
    }
    return {};
}

void merge(ScopeValues& into, const ScopeValues& from) {
    into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
    into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

std::string command_key(std::string_view plugin, std::string_view command) {
    return fmt::format("plugin:{}|{}", plugin, command);
}

// What one granted identifier reaches: each key once, however many of its members reach it.
struct Reach {
    std::map<std::string, ScopeValues> allowed;
    std::map<std::string, ScopeValues> denied;
};

Reach reach_of(const std::vector<Leaf>& leaves, Acl& acl) {
    Reach reach;
    for (const auto& [permission, plugin] : leaves) {
        for (const auto& command : permission->allow) {
            // Permissions that reach the same command have their scope values joined under its
            // key.
            merge(reach.allowed[command_key(plugin, command)], permission->scope);
        }
        for (const auto& command : permission->deny) {
            merge(reach.denied[command_key(plugin, command)], permission->scope);
        }
        // Scope values without commands apply to every command of the plug-in.
        if (permission->allow.empty() && permission->deny.empty() && !permission->scope.empty()) {
            // Written straight to the Acl, so these values are not tied to the capability's
            // windows or contexts.
            merge(acl.global_scopes[plugin], permission->scope);
        }
    }
    return reach;
}

void add_entries(AllowedCommandTable& table, const std::map<std::string, ScopeValues>& reached,
                 const Capability& capability, const std::vector<ExecutionContext>& contexts,
                 Acl& acl) {
    for (const auto& [key, scope] : reached) {
        std::optional<std::uint64_t> scope_key;
        if (!scope.empty()) {
            // Numbers start at 1 and stay unique because scopes are only ever added here: the
            // first gets 1, the next 2, counted across the allowed and denied tables together.
            scope_key = acl.command_scopes.size() + 1;
            acl.command_scopes.emplace(*scope_key, scope);
        }
        // Creates the key even if there are no contexts to add. In the denied table that is enough
        // to refuse the command, as Acl::check only asks whether the key exists.
        auto& entries = table[key];
        for (const auto& context : contexts) {
            entries.push_back({scope_key, capability.windows, capability.webviews, context});
        }
    }
}

}  // namespace

std::expected<PermissionId, std::string> PermissionId::parse(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto colon = text.find(':', start);
        // For the last part colon is npos, and substr cuts the oversized count to the end of the
        // text.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    // Both fs:default and core:window:allow-show pass, the latter split at its last colon into
    // core:window and allow-show. Three parts need core in front, and an empty part, as in fs:,
    // fails valid_part.
    const bool shape_ok = parts.size() == 2 || (parts.size() == 3 && parts[0] == "core");
    if (!shape_ok || !std::ranges::all_of(parts, valid_part)) {
        return std::unexpected(fmt::format("`{}` is not a permission identifier", text));
    }
    const auto last_colon = text.rfind(':');
    return PermissionId{std::string(text.substr(0, last_colon)),
                        std::string(text.substr(last_colon + 1))};
}

// Turns core:window into window; a prefix such as fs comes back unchanged.
std::string PermissionId::plugin() const {
    constexpr std::string_view kCore = "core:";
    return prefix.starts_with(kCore) ? prefix.substr(kCore.size()) : prefix;
}

std::expected<Acl, std::string> resolve_acl(std::span<const Capability> capabilities,
                                            const PermissionManifests& manifests) {
    Acl acl;
    for (const auto& capability : capabilities) {
        // Without a platform list the capability applies everywhere. One that is skipped is not
        // expanded, so unknown permissions in it raise no error here.
        if (capability.platforms &&
            std::ranges::find(*capability.platforms, kPlatform) == capability.platforms->end()) {
            continue;
        }
        std::vector<ExecutionContext> contexts;
        if (capability.local) contexts.emplace_back(LocalPages{});
        for (const auto& url : capability.remote_urls.value_or(std::vector<GlobPattern>{})) {
            contexts.emplace_back(RemotePages{url});
        }
        for (const auto& id : capability.permissions) {
            std::vector<Leaf> leaves;
            if (auto ok = expand(id, manifests, leaves, 0); !ok) {
                return std::unexpected(
                    fmt::format("capability `{}`: {}", capability.identifier, ok.error()));
            }
            // Gathered anew for each identifier, so two identifiers that grant the same command
            // add separate entries with their own scopes.
            const Reach reach = reach_of(leaves, acl);
            add_entries(acl.allowed, reach.allowed, capability, contexts, acl);
            add_entries(acl.denied, reach.denied, capability, contexts, acl);
        }
    }
    return acl;
}

}  // namespace vexil
