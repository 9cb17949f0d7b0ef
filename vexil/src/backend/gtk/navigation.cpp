/*
 * Sorts a URI into allow, mail or refuse by parsing it and comparing its parts; text that does not
 * parse as an absolute URI is refused.
 */
#include "backend/gtk/navigation.hpp"

#include <glib.h>

#include <string>

#include "backend/gtk/web_context.hpp"

namespace vexil::gtk {

Navigation classify_navigation(std::string_view uri) {
    const std::string text(uri);
    GUri* const parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return Navigation::Refuse;
    const std::string_view scheme = g_uri_get_scheme(parsed);
    const char* const host = g_uri_get_host(parsed);
    // Any explicit port or user info disqualifies the URI, even with the right scheme and host.
    // These strings belong to `parsed`, so both tests finish before it is released.
    const bool own = scheme == kScheme && host != nullptr &&
                     g_ascii_strcasecmp(host, "localhost") == 0 && g_uri_get_port(parsed) == -1 &&
                     g_uri_get_userinfo(parsed) == nullptr;
    const bool mail = g_ascii_strcasecmp(g_uri_get_scheme(parsed), "mailto") == 0;
    g_uri_unref(parsed);
    if (own) return Navigation::Allow;
    if (mail) return Navigation::MailTo;
    return Navigation::Refuse;
}

}  // namespace vexil::gtk
