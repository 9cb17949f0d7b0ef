#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vexil/invoke.hpp"

namespace vexil {

// Reads one required argument of a call. Fails with the invalid-argument text
// "invalid args `KEY` for command `COMMAND`: REASON". Supported: std::string (a JSON string),
// bool (true or false only), std::uint32_t and std::uint64_t (non-negative integers in range).
template <class T>
std::expected<T, std::string> read_arg(const Invoke& call, std::string_view command,
                                       std::string_view key);

}  // namespace vexil
