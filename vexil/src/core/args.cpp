/*
 * Reads one named argument of an invoke call as a string, a boolean, a u32 or a u64. read_arg
 * checks the kind of payload, finds the key and hands its value to the matching convert; a failure
 * at any step comes back as text that names the key and the command. Conversions are strict: a
 * string is not read as a number, and a number that does not fit is refused, not wrapped.
 */
#include "vexil/args.hpp"

#include <fmt/format.h>

#include <limits>

#include "core/json_reason.hpp"

namespace vexil {
namespace {

// A missing key `id` of command `open` reads "invalid args `id` for command `open`: command open
// missing required key id".
std::string invalid(std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// Only declared, so a type without a specialization below fails to build instead of being
// converted loosely.
template <class T>
std::expected<T, std::string> convert(const Json& value);

template <>
std::expected<std::string, std::string> convert<std::string>(const Json& value) {
    if (!value.is_string()) return std::unexpected(json_wrong_type(value, "a string"));
    return value.get<std::string>();
}

template <>
std::expected<bool, std::string> convert<bool>(const Json& value) {
    if (!value.is_boolean()) return std::unexpected(json_wrong_type(value, "a boolean"));
    return value.get<bool>();
}

template <class U>
std::expected<U, std::string> unsigned_integer(const Json& value, std::string_view name) {
    // is_number_integer() is true for unsigned values as well, so this test comes first; otherwise
    // a number above the int64 range would be read as signed.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        // For u32, 4294967295 passes and 4294967296 is refused.
        if (n > std::numeric_limits<U>::max()) {
            return std::unexpected(
                fmt::format("invalid value: integer `{}`, expected {}", n, name));
        }
        return static_cast<U>(n);
    }
    if (value.is_number_integer()) {
        // Values built in code rather than parsed may hold a non-negative number as signed.
        const auto n = value.get<std::int64_t>();
        // The sign is tested before the cast, because -1 would become 18446744073709551615 and
        // pass as a u64.
        if (n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<U>::max()) {
            return static_cast<U>(n);
        }
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", n, name));
    }
    // Floating-point numbers end here too, so 1.0 is a wrong type although it is whole.
    return std::unexpected(json_wrong_type(value, name));
}

template <>
std::expected<std::uint32_t, std::string> convert<std::uint32_t>(const Json& value) {
    return unsigned_integer<std::uint32_t>(value, "u32");
}

template <>
std::expected<std::uint64_t, std::string> convert<std::uint64_t>(const Json& value) {
    return unsigned_integer<std::uint64_t>(value, "u64");
}

}  // namespace

template <class T>
std::expected<T, std::string> read_arg(const Invoke& call, std::string_view command,
                                       std::string_view key) {
    const auto* args = std::get_if<Json>(&call.body);
    if (!args) {
        return std::unexpected(invalid(
            command, key,
            fmt::format(
                "command {} expected a value for key {} but the IPC call used a bytes payload",
                command, key)));
    }
    const auto missing = [&] {
        return std::unexpected(
            invalid(command, key, fmt::format("command {} missing required key {}", command, key)));
    };
    // Arguments that are not an object have no keys, so the answer is the same as for an absent
    // key.
    if (!args->is_object()) return missing();
    const auto it = args->find(key);
    if (it == args->end()) return missing();
    // A key that is present but null gets this far and is reported as a wrong type, not as
    // missing.
    auto value = convert<T>(*it);
    if (!value) return std::unexpected(invalid(command, key, value.error()));
    return value;
}

// The template's body is in this source file, so other files can link only the types instantiated
// here. A new type needs both a convert and an instantiation.
template std::expected<std::string, std::string> read_arg<std::string>(const Invoke&,
                                                                       std::string_view,
                                                                       std::string_view);
template std::expected<bool, std::string> read_arg<bool>(const Invoke&, std::string_view,
                                                         std::string_view);
template std::expected<std::uint32_t, std::string> read_arg<std::uint32_t>(const Invoke&,
                                                                           std::string_view,
                                                                           std::string_view);
template std::expected<std::uint64_t, std::string> read_arg<std::uint64_t>(const Invoke&,
                                                                           std::string_view,
                                                                           std::string_view);

}  // namespace vexil
