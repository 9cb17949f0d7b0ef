// The floor of a running task with the main window minimised: the least that a program on this
// WebKit does each second to show a countdown in a small window on top. A main page, in a window
// that it minimises, counts down on the monotonic clock, saves its state to local storage and
// posts the time to native code; native code answers the post and hands the time to the clock's
// page, which shows it: a post, its answer and one message to the clock each second, with no shell,
// commands, worker threads, framework or console lines: the cost of what is left is WebKit's own.
// It gives WebKit's processes the program's settings, and the caller gives its own process
// `Malloc=1`, as the program's entry does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "backend/gtk/tuning.hpp"

namespace {

constexpr std::string_view kMainPage = R"(<!doctype html><html><head><meta charset="utf-8">
<title>main</title></head><body><p id="t">25:00</p><script>
let left = 1500, k = 0;
const start = performance.now();
const show = (s) => String(Math.floor(s / 60)).padStart(2, '0') + ':' + String(s % 60).padStart(2, '0');
window.floorAnswer = () => {};
function tick() {
  k++;
  left = left > 0 ? left - 1 : 1500;
  document.getElementById('t').textContent = show(left);
  localStorage.setItem('state', JSON.stringify({ timeLeft: left, isRunning: true, at: new Date().toISOString() }));
  window.webkit.messageHandlers.floor.postMessage(String(left));
  setTimeout(tick, start + (k + 1) * 1000 - performance.now());
}
setTimeout(tick, 1000);
</script></body></html>)";

constexpr std::string_view kClockPage = R"(<!doctype html><html><head><meta charset="utf-8">
<title>clock</title><style>body{margin:0;font:32px sans-serif;text-align:center}</style></head>
<body><p id="t">25:00</p><script>
const show = (s) => String(Math.floor(s / 60)).padStart(2, '0') + ':' + String(s % 60).padStart(2, '0');
window.floorEvent = (left) => { document.getElementById('t').textContent = show(left); };
</script></body></html>)";

void on_request(WebKitURISchemeRequest* request, gpointer) {
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    const std::string_view page = path == "/clock.html" ? kClockPage : kMainPage;
    GInputStream* const stream =
        g_memory_input_stream_new_from_data(page.data(), page.size(), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page.size()),
                                     "text/html");
    g_object_unref(stream);
}

struct Views {
    WebKitWebView* main;
    WebKitWebView* clock;
};

void evaluate(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_post(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    const auto* const views = static_cast<const Views*>(data);
    char* const text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    const std::string left = text;
    g_free(text);
    evaluate(views->main, "floorAnswer(null)");
    evaluate(views->clock, "floorEvent(" + std::to_string(std::stoul(left)) + ")");
}

GtkWidget* window_with(WebKitWebView* view, const char* title, int width, int height) {
    GtkWidget* const window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    return window;
}

}  // namespace

int main() {
    for (const auto& setting : vexil::gtk::kProcessSettings) {
        g_setenv(setting.name, setting.value, FALSE);
    }
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("running_floor: cannot open the display\n", stderr);
        return 1;
    }
    const std::string data = std::string(g_get_home_dir()) + "/floor-data";
    WebKitWebsiteDataManager* const manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", data.c_str(), nullptr);
    WebKitWebContext* const context = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, nullptr));
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    webkit_web_context_register_uri_scheme(context, "floor", &on_request, nullptr, nullptr);
    WebKitSecurityManager* const security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
    webkit_security_manager_register_uri_scheme_as_local(security, "floor");

    WebKitSettings* const settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    WebKitUserContentManager* const content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "floor");

    // Related views share one web process, as the program's do.
    Views views{};
    views.main =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                     settings, "user-content-manager", content, nullptr));
    views.clock =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", views.main, "settings",
                                     settings, "user-content-manager", content, nullptr));
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_post), &views);

    GtkWidget* const main_window = window_with(views.main, "running floor main", 800, 600);
    GtkWidget* const clock_window = window_with(views.clock, "running floor clock", 150, 150);
    gtk_window_set_keep_above(GTK_WINDOW(clock_window), TRUE);
    webkit_web_view_load_uri(views.clock, "floor://localhost/clock.html");
    webkit_web_view_load_uri(views.main, "floor://localhost/main.html");
    gtk_widget_show_all(main_window);
    gtk_widget_show_all(clock_window);
    gtk_window_iconify(GTK_WINDOW(main_window));
    std::puts("running floor started");
    std::fflush(stdout);
    gtk_main();

    g_object_unref(content);
    g_object_unref(settings);
    g_object_unref(manager);
    g_object_unref(context);
    return 0;
}
