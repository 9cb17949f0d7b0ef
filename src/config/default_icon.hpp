#pragma once
#include <array>
#include <cstdint>

namespace kestrel::config {

// The windows' default icon: the app icon at 16 x 16, 8-bit RGBA, rows from the top.
extern const std::array<std::uint8_t, 1024> kDefaultIconRgba;

}  // namespace kestrel::config
