#pragma once
#include <vexil/assets.hpp>

namespace kestrel::config {

// The front end, embedded when the program is built (generated from dist/ by embed-assets).
const vexil::AssetTable& asset_table();

}  // namespace kestrel::config
