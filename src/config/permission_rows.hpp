#pragma once
// The permission tables in the constant form that the build writes (tools/derive-permissions),
// turned into the shell's tables once, when the context is built.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vexil/acl.hpp>

namespace kestrel::config {

// One grant: the windows and web views it names and the pages it reaches.
struct CarriedEntry {
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
    std::optional<std::string_view> remote_url;  // none: the shell's own pages
};

// A command key and its grants, as indices into the tables' entries.
struct CarriedRow {
    std::string_view key;
    std::span<const std::size_t> entries;
};

struct CarriedTables {
    std::span<const CarriedEntry> entries;  // each distinct grant once
    std::span<const CarriedRow> allowed;    // ascending by key
    std::span<const CarriedRow> denied;
    bool check_own_commands = false;
};

// Fails on a pattern that does not compile or a row naming a missing entry.
std::expected<vexil::Acl, std::string> assemble(const CarriedTables& tables);

}  // namespace kestrel::config
