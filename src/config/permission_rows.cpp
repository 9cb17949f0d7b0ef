/*
 * Turns the constant permission tables into the shell's Acl: entry_of compiles the patterns of a
 * grant, and table_of replaces the indices in the rows with copies of the compiled entries. The
 * entries have to be complete before the rows are read, since an index is checked against their
 * number. The first failure ends the work and its text is returned.
 */
#include "config/permission_rows.hpp"

#include <fmt/format.h>

#include <vector>

namespace kestrel::config {
namespace {

std::expected<std::vector<vexil::GlobPattern>, std::string> compile_all(
    std::span<const std::string_view> texts) {
    std::vector<vexil::GlobPattern> patterns;
    patterns.reserve(texts.size());
    for (const auto text : texts) {
        auto pattern = vexil::GlobPattern::compile(text);
        if (!pattern) return std::unexpected(pattern.error());
        patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

std::expected<vexil::AllowedCommandEntry, std::string> entry_of(const CarriedEntry& carried) {
    auto windows = compile_all(carried.windows);
    if (!windows) return std::unexpected(windows.error());
    auto webviews = compile_all(carried.webviews);
    if (!webviews) return std::unexpected(webviews.error());
    // Starts as the shell's own pages and is replaced only when the grant names a remote url.
    vexil::ExecutionContext context = vexil::LocalPages{};
    if (carried.remote_url) {
        auto url = vexil::GlobPattern::compile(*carried.remote_url);
        if (!url) return std::unexpected(url.error());
        context = vexil::RemotePages{std::move(*url)};
    }
    return vexil::AllowedCommandEntry{std::nullopt, std::move(*windows), std::move(*webviews),
                                      std::move(context)};
}

std::expected<vexil::AllowedCommandTable, std::string> table_of(
    std::span<const CarriedRow> rows, const std::vector<vexil::AllowedCommandEntry>& entries) {
    vexil::AllowedCommandTable table;
    for (const auto& row : rows) {
        std::vector<vexil::AllowedCommandEntry> reached;
        reached.reserve(row.entries.size());
        for (const auto index : row.entries) {
            // An index equal to the size is already out of range: with 3 entries, 0 to 2 are valid
            // and 3 is reported together with the row's key.
            if (index >= entries.size()) {
                return std::unexpected(
                    fmt::format("permission row `{}` names a missing entry {}", row.key, index));
            }
            // Copied rather than moved, because another row may refer to the same entry.
            reached.push_back(entries[index]);
        }
        // Rows come sorted, so each key goes in at the end without a search.
        table.emplace_hint(table.end(), row.key, std::move(reached));
    }
    return table;
}

}  // namespace

std::expected<vexil::Acl, std::string> assemble(const CarriedTables& tables) {
    // Each distinct grant's patterns are compiled once, however many keys it reaches.
    std::vector<vexil::AllowedCommandEntry> entries;
    entries.reserve(tables.entries.size());
    for (const auto& carried : tables.entries) {
        auto entry = entry_of(carried);
        if (!entry) return std::unexpected(entry.error());
        entries.push_back(std::move(*entry));
    }
    // Both tables index the same entry list, so the first call must leave it intact for the
    // second.
    auto allowed = table_of(tables.allowed, entries);
    if (!allowed) return std::unexpected(allowed.error());
    auto denied = table_of(tables.denied, entries);
    if (!denied) return std::unexpected(denied.error());
    vexil::Acl acl;
    acl.allowed = std::move(*allowed);
    acl.denied = std::move(*denied);
    acl.check_own_commands = tables.check_own_commands;
    return acl;
}

}  // namespace kestrel::config
