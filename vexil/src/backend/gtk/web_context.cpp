/*
 * Sets up the web context, its storage folders and the shared view settings, and creates web views
 * from them. create() can fail only at the folders, which it makes before any WebKit object
 * exists; the finished context and settings then move into the WebContext, and new_view hands them
 * to each view. For automation, control passes through two signals: the context announces a
 * session, and the session then asks for a view, which comes from the window host.
 */
#include "backend/gtk/web_context.hpp"

#include <array>
#include <system_error>
#include <utility>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/tuning.hpp"
#include "backend/gtk/window.hpp"
#include "backend/gtk/window_host.hpp"

namespace vexil::gtk {
namespace {

// Hidden timer windows must keep counting down, so neither their timers nor their animations
// may be throttled.
constexpr std::array<std::string_view, 3> kSwitchedOff = {
    "HiddenPageDOMTimerThrottling",
    "DOMTimersThrottling",
    "HiddenPageCSSAnimationSuspension",
};

void switch_off_throttling(WebKitSettings* settings) {
    WebKitFeatureList* const features = webkit_settings_get_all_features();
    const gsize count = webkit_feature_list_get_length(features);
    for (gsize i = 0; i < count; ++i) {
        WebKitFeature* const feature = webkit_feature_list_get(features, i);
        const char* const id = webkit_feature_get_identifier(feature);
        for (const auto name : kSwitchedOff) {
            // Identifiers must match in full; the null test guards the comparison, which would
            // otherwise read through a null pointer.
            if (id != nullptr && name == id) {
                webkit_settings_set_feature_enabled(settings, feature, FALSE);
            }
        }
    }
    // The list belongs to the caller, so it is released here, after the last use of its features.
    webkit_feature_list_unref(features);
}

GObjectPtr<WebKitSettings> make_view_settings(bool automation) {
    auto settings = adopt(webkit_settings_new());
    WebKitSettings* const s = settings.get();
    webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
    webkit_settings_set_enable_developer_extras(s, automation);
    webkit_settings_set_hardware_acceleration_policy(s, kAcceleration);
    switch_off_throttling(s);
    return settings;
}

// Answers a session's request for a view with one that already exists, so no window is opened for
// it. With an empty window table the session gets null.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    const auto& host = *static_cast<const WindowHost*>(data);
    // The first window of the table is the main one.
    const WindowRef main = host.first();
    return main ? main->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    // Passes on the host pointer that serve_automation gave, since the session's handler needs it
    // to find the window.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

std::expected<WebContext, std::string> WebContext::create(const std::filesystem::path& data_dir,
                                                          bool automation) {
    const auto data = data_dir / "data";
    const auto cache = data_dir / "cache";
    for (const auto& dir : {data, cache}) {
        std::error_code error;
        // A folder that already exists is no error, so later starts reuse the stored data. The
        // error_code overload reports a failure as a value instead of throwing.
        std::filesystem::create_directories(dir, error);
        if (error) {
            return std::unexpected("cannot create the web view data folder " + dir.string() + ": " +
                                   error.message());
        }
    }
    const auto manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    // The context keeps its own reference to the manager, so the local one may go when create()
    // returns.
    auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));

    WebKitSecurityManager* const security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    webkit_web_context_set_cache_model(context.get(), kCacheModel);
    webkit_web_context_set_automation_allowed(context.get(), automation);
    return WebContext(std::move(context), make_view_settings(automation), automation);
}

WebContext::WebContext(GObjectPtr<WebKitWebContext> context, GObjectPtr<WebKitSettings> settings,
                       bool automation)
    : context_(std::move(context)), settings_(std::move(settings)), automation_(automation) {}

void WebContext::serve_automation(const WindowHost& host) {
    if (!automation_) return;
    // The handler hangs on the context object and its data is the host, not this WebContext, so
    // moving the WebContext leaves the connection intact.
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                     const_cast<WindowHost*>(&host));
}

WebKitWebView* WebContext::new_view(WebKitUserContentManager* content,
                                    WebKitWebView* related) const {
    // Exactly one of "related-view" and "web-context" is set: a related view brings its own
    // context along. These are construction properties, so they are passed to g_object_new instead
    // of being set afterwards.
    return WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "settings", settings_.get(), "user-content-manager", content,
        "is-controlled-by-automation", automation_ ? TRUE : FALSE,
        related != nullptr ? "related-view" : "web-context",
        related != nullptr ? static_cast<gpointer>(related) : static_cast<gpointer>(context_.get()),
        nullptr));
}

}  // namespace vexil::gtk
