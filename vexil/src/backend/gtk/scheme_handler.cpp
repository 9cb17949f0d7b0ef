/*
 * Turns each request to the shell's scheme into a call of the asset source and the source's answer
 * into a WebKit response. serve_scheme registers on_request with the source's address as its data.
 * on_request either fails the request, when there is nothing to call, or passes the answer to
 * finish_with, which builds body, status, type and headers before it finishes the request.
 */
#include <libsoup/soup.h>

#include <string>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/web_context.hpp"

namespace vexil::gtk {
namespace {

// The media type without its parameters ("text/html; charset=utf-8" -> "text/html"); the full
// header still reaches WebKit through the response headers, charset included.
std::string media_type(std::string_view content_type) {
    const auto end = content_type.find(';');
    // Without a semicolon, find gives npos and substr keeps the whole string.
    auto type = content_type.substr(0, end);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    return std::string(type);
}

void finish_with(WebKitURISchemeRequest* request, const AssetResponse& answer) {
    // g_bytes_new copies the body, so the stream stays readable after the answer is destroyed. The
    // stream holds its own reference to the bytes, which is why this one can be dropped right
    // away.
    GBytes* const bytes = g_bytes_new(answer.body.data(), answer.body.size());
    const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    const auto response = adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          nullptr);
    if (const auto type = answer.header("Content-Type")) {
        webkit_uri_scheme_response_set_content_type(response.get(), media_type(*type).c_str());
    }
    SoupMessageHeaders* const headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    const auto* const source = static_cast<const AssetSource*>(data);
    // Checked at each request rather than at registration, so a source that is filled in later
    // starts to answer without registering again.
    if (source == nullptr || !*source) {
        GError* const error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_INITIALIZED,
                                                  "the shell serves no pages yet");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    finish_with(request, (*source)(webkit_uri_scheme_request_get_uri(request)));
}

}  // namespace

void WebContext::serve_scheme(const AssetSource* source) {
    webkit_web_context_register_uri_scheme(context_.get(), kScheme, &on_request,
                                           const_cast<AssetSource*>(source), nullptr);
}

}  // namespace vexil::gtk
