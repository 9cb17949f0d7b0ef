#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "vexil/assets.hpp"

namespace vexil::gtk {

using AssetSource = std::function<AssetResponse(std::string_view uri)>;

// Answers every request to the shell's scheme on `context` from `source`, which must outlive the
// context. Every request ends with a response, or with an error when there is no source.
void register_scheme_handler(WebKitWebContext* context, const AssetSource* source);

}  // namespace vexil::gtk
