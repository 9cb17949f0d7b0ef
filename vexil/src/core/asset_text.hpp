#pragma once
#include <string>
#include <string_view>

namespace vexil::detail {

// "%XX" with two hex digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

// The bytes as valid UTF-8: each maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vexil::detail
