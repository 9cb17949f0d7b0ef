#pragma once
#include <glib.h>

#include <expected>
#include <optional>
#include <string>

#include "backend/gtk/main_loop.hpp"
#include "backend/gtk/process_environment.hpp"
#include "backend/gtk/web_context.hpp"
#include "backend/gtk/web_process_recovery.hpp"
#include "backend/gtk/window_host.hpp"
#include "vexil/backend.hpp"
#include "vexil/gtk.hpp"

namespace vexil::gtk {

// Windows and web views on GTK 3 and WebKitGTK; everything but post() on the GTK thread.
class GtkBackend final : public Backend {
  public:
    // `environment`: the settings for WebKit's processes, already in the environment for the first.
    GtkBackend(WebContext web, ProcessEnvironment environment, CrashLimit crash_limit = {});
    ~GtkBackend() override;

    void set_events(BackendEvents events) override;
    int run(LoopTask ready) override;
    void quit(int code) override;
    bool post(LoopTask fn) override;
    std::expected<void, std::string> create_window(const WindowConfig& config,
                                                   const std::string& init_script) override;
    void deliver(const std::string& label, const Json& message) override;
    void apply(const std::string& label, const WindowOp& op) override;
    std::optional<MonitorInfo> current_monitor(const std::string& label) override;
    std::optional<WindowState> window_state(const std::string& label) override;
    void set_default_icon(const Icon& icon) override;
    std::string origin() const override;

  private:
    static gboolean flush_outboxes(gpointer self);

    // Declared first so that it is destroyed last: the context's callbacks point into it.
    WindowHost host_;
    MainLoop loop_;
    WebContext web_;
    ProcessEnvironment environment_;
    bool settings_in_environment_ = true;  // until the first view has started WebKit's processes
    WebProcessRecovery recovery_;
    guint flush_source_ = 0;  // the pending flush_outboxes, if any
};

}  // namespace vexil::gtk
