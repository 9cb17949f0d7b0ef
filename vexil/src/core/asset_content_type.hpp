#pragma once
#include <string_view>

namespace vexil::detail {

// The content type of an asset answered for `path`: its bytes' signature first (except for
// SVG, whose text says nothing reliable), then the text after the path's last ".".
std::string_view content_type(std::string_view path, std::string_view bytes);

}  // namespace vexil::detail
