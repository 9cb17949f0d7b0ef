// The floor of the start-up benchmark: the least a program with one GTK window and one web view
// showing one tiny page from a custom scheme can cost. Its page's first script writes
// "floor first script" to the console, which WebKit copies to standard error.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head><body>"
    "<script>console.log('floor first script')</script><p>floor</p></body></html>";

void on_request(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* const stream =
        g_memory_input_stream_new_from_data(kPage.data(), kPage.size(), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(kPage.size()),
                                     "text/html");
    g_object_unref(stream);
}

// "--accel=never|always|ondemand", "--cache=viewer|browser|docbrowser" and "--jit=off|on" let
// the benchmark try WebKit's choices; the defaults are the cheapest ones measured.
struct Choices {
    WebKitHardwareAccelerationPolicy accel = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    WebKitCacheModel cache = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
    bool jit = false;
};

Choices parse(int argc, char** argv) {
    Choices choices;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--accel=always") choices.accel = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
        if (arg == "--accel=ondemand") {
            choices.accel = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
        }
        if (arg == "--cache=browser") choices.cache = WEBKIT_CACHE_MODEL_WEB_BROWSER;
        if (arg == "--cache=docbrowser") choices.cache = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
        if (arg == "--jit=on") choices.jit = true;
    }
    return choices;
}

}  // namespace

int main(int argc, char** argv) {
    const Choices choices = parse(argc, argv);
    // WebKit's processes take JavaScriptCore's options from the environment only.
    if (!choices.jit) g_setenv("JSC_useJIT", "false", FALSE);
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("startup_floor: cannot open the display\n", stderr);
        return 1;
    }
    WebKitWebContext* const context = webkit_web_context_new();
    webkit_web_context_set_cache_model(context, choices.cache);
    webkit_web_context_register_uri_scheme(context, "floor", &on_request, nullptr, nullptr);

    WebKitSettings* const settings = webkit_settings_new();
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_hardware_acceleration_policy(settings, choices.accel);

    GtkWidget* const window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "startup floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* const view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();

    g_object_unref(settings);
    g_object_unref(context);
    return 0;
}
