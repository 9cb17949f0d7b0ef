#include "backend/gtk/web_context.hpp"

#include <system_error>

#include "backend/gtk/tuning.hpp"

namespace vexil::gtk {

std::expected<GObjectPtr<WebKitWebContext>, std::string> make_web_context(
    const std::filesystem::path& data_dir, bool automation) {
    const auto data = data_dir / "data";
    const auto cache = data_dir / "cache";
    for (const auto& dir : {data, cache}) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) {
            return std::unexpected("cannot create the web view data folder " + dir.string() + ": " +
                                   error.message());
        }
    }
    const auto manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));

    WebKitSecurityManager* const security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    webkit_web_context_set_cache_model(context.get(), kCacheModel);
    webkit_web_context_set_automation_allowed(context.get(), automation);
    return context;
}

}  // namespace vexil::gtk
