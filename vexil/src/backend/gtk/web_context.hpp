#pragma once
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "gobject_ptr.hpp"
#include "vexil/assets.hpp"

namespace vexil::gtk {

class WindowHost;

inline constexpr const char* kScheme = "vexil";
inline constexpr const char* kOrigin = "vexil://localhost";

using AssetSource = std::function<AssetResponse(std::string_view uri)>;

// The one web context of the program and the settings every web view shares. Lives on the GTK
// thread.
class WebContext {
  public:
    // Website data (local storage) kept under `data_dir`, the shell's scheme registered as a
    // secure, CORS-enabled origin, automation only when asked for.
    static std::expected<WebContext, std::string> create(const std::filesystem::path& data_dir,
                                                         bool automation);

    // Answers every request to the shell's scheme from `source`, which must outlive the context.
    // Every request ends with a response, or with an error when there is no source.
    void serve_scheme(const AssetSource* source);

    // Lets a WebDriver session drive the program: a new session is given the main window's view.
    // Does nothing unless automation was asked for; `host` must outlive the context.
    void serve_automation(const WindowHost& host);

    // A new web view (a floating reference) showing pages through `content`. Related to
    // `related` when there is one, so that one web process serves them both.
    WebKitWebView* new_view(WebKitUserContentManager* content, WebKitWebView* related) const;

    bool automation() const { return automation_; }

  private:
    WebContext(GObjectPtr<WebKitWebContext> context, GObjectPtr<WebKitSettings> settings,
               bool automation);

    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitSettings> settings_;
    bool automation_ = false;
};

}  // namespace vexil::gtk
