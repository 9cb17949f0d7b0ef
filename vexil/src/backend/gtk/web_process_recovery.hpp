#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "backend/gtk/process_environment.hpp"
#include "backend/gtk/web_context.hpp"
#include "backend/gtk/window_host.hpp"
#include "core/crash_window.hpp"
#include "vexil/gtk.hpp"

namespace vexil::gtk {

// Brings the pages back when the web process that serves them has ended, and ends the program
// through `end` when it keeps ending. Lives on the GTK thread, shorter than `host`.
class WebProcessRecovery {
  public:
    // `web` and `environment` outlive this.
    WebProcessRecovery(WindowHost& host, const WebContext& web,
                       const ProcessEnvironment& environment, CrashLimit limit,
                       std::function<void(int code)> end);
    ~WebProcessRecovery();
    WebProcessRecovery(const WebProcessRecovery&) = delete;
    WebProcessRecovery& operator=(const WebProcessRecovery&) = delete;

    // The web process of `window`'s view has ended. Every view that shared it reports the same
    // end, one after another: they get new views together, and the end counts once.
    void terminated(const NativeWindow& window, WebKitWebProcessTerminationReason reason);

    // Why the program was ended, once it has been.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    static gboolean replace_views(gpointer self);

    WindowHost& host_;
    const WebContext& web_;
    const ProcessEnvironment& environment_;
    CrashLimit limit_;
    CrashWindow crashes_;
    std::function<void(int)> end_;
    std::set<std::string> dead_;          // labels of the windows whose views wait to be replaced
    guint pending_ = 0;                   // the queued replacement
    std::optional<std::string> failure_;  // set when the program is ended
};

}  // namespace vexil::gtk
