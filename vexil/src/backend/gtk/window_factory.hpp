#pragma once
#include <expected>
#include <string>

#include "backend/gtk/native_window.hpp"
#include "vexil/config.hpp"

namespace vexil::gtk {

struct ViewShared {
    WebKitWebContext* context = nullptr;
    WebKitSettings* settings = nullptr;
};

// Creates the window of `config` with its web view, registers it with `host` and starts loading
// its page. Every view is related to the first live one, so that one web process serves them all.
std::expected<WindowRef, std::string> create_native_window(WindowHost& host,
                                                           const ViewShared& shared,
                                                           const WindowConfig& config,
                                                           const std::string& init_script);

// Gives the window a new web view in place of one whose web process has ended, loading the page
// the old one showed. A reload would give each view a web process of its own; a new view shares
// the first live view's.
void replace_view(WindowHost& host, const ViewShared& shared, const WindowRef& window);

}  // namespace vexil::gtk
