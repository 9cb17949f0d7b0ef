#pragma once
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <string>

#include "backend/gtk/gobject_ptr.hpp"

namespace vexil::gtk {

inline constexpr const char* kScheme = "vexil";
inline constexpr const char* kOrigin = "vexil://localhost";

// The one web context of the program: website data (local storage) kept under `data_dir`, the
// shell's scheme registered as a secure, CORS-enabled origin, automation only when asked for.
// The scheme's request handler is registered separately (scheme_handler.hpp).
std::expected<GObjectPtr<WebKitWebContext>, std::string> make_web_context(
    const std::filesystem::path& data_dir, bool automation);

}  // namespace vexil::gtk
