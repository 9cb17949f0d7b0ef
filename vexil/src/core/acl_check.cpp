/*
 * Decides whether a command may be called from a given window and page. Names without the plug-in
 * prefix pass unless check_own_commands is set; other names must be absent from the denied table
 * and have an allowed entry that fits both the page and the window.
 */
#include <fmt/format.h>

#include <algorithm>

#include "vexil/acl.hpp"

namespace vexil {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view subject) {
    return std::ranges::any_of(patterns, [&](const GlobPattern& p) { return p.matches(subject); });
}

// A local page never fits a remote entry, even where the URL pattern would match its address. The
// label may match either the web view or the window patterns.
bool reaches(const AllowedCommandEntry& entry, std::string_view label, std::string_view url,
             bool local) {
    const bool context_fits = std::visit(
        [&](const auto& ctx) {
            if constexpr (std::is_same_v<std::decay_t<decltype(ctx)>, LocalPages>)
                return local;
            else
                return !local && ctx.url.matches(url);
        },
        entry.context);
    // Each window has one web view, which carries the window's label.
    return context_fits &&
           (any_matches(entry.webviews, label) || any_matches(entry.windows, label));
}

}  // namespace

bool is_local_page(std::string_view page_url, std::string_view shell_origin) {
    // An empty origin is a prefix of every URL, so it has to be ruled out first.
    if (shell_origin.empty() || !page_url.starts_with(shell_origin)) return false;
    // "vexil://localhost.example/" or "vexil://localhost:8080/" only begin like the origin.
    const auto rest = page_url.substr(shell_origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::expected<void, std::string> Acl::check(std::string_view invoked_name,
                                            std::string_view window_label,
                                            std::string_view page_url,
                                            std::string_view shell_origin) const {
    if (!invoked_name.starts_with(kPluginPrefix) && !check_own_commands) return {};
    const auto refused = [&] {
        return std::unexpected(fmt::format("Command {} not allowed by ACL", invoked_name));
    };
    // The name alone decides: a denied command is refused in every window and page, whatever its
    // entries say.
    if (denied.contains(invoked_name)) return refused();
    const auto found = allowed.find(invoked_name);
    if (found == allowed.end()) return refused();
    const bool local = is_local_page(page_url, shell_origin);
    const bool kept = std::ranges::any_of(found->second, [&](const AllowedCommandEntry& entry) {
        return reaches(entry, window_label, page_url, local);
    });
    if (!kept) return refused();
    return {};
}

}  // namespace vexil
