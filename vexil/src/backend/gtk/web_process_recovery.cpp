#include "backend/gtk/web_process_recovery.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string_view>
#include <utility>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/window.hpp"
#include "vexil/console.hpp"
#include "vexil/log.hpp"

namespace vexil::gtk {
namespace {

constexpr std::string_view kLogTarget = "vexil::gtk";

std::string_view describe(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "it crashed or was killed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "it went over its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "it was ended on request";
    }
    return "unknown reason";
}

}  // namespace

WebProcessRecovery::WebProcessRecovery(WindowHost& host, const WebContext& web,
                                       const ProcessEnvironment& environment, CrashLimit limit,
                                       std::function<void(int)> end)
    : host_(host),
      web_(web),
      environment_(environment),
      limit_(limit),
      crashes_(limit.crashes, limit.within),
      end_(std::move(end)) {}

WebProcessRecovery::~WebProcessRecovery() {
    if (pending_ != 0) g_source_remove(pending_);
}

void WebProcessRecovery::terminated(const NativeWindow& window,
                                    WebKitWebProcessTerminationReason reason) {
    VEXIL_ASSERT_GTK_THREAD();
    if (failure_) return;
    dead_.insert(window.label());
    // What the dead page registered is gone with it.
    if (host_.events().page_loading) host_.events().page_loading(window.label());
    if (pending_ != 0) return;  // the same end, reported by another view that shared it

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit_.within).count();
    if (crashes_.record(CrashWindow::Clock::now())) {
        failure_ = fmt::format(
            "the web process that shows the pages ended ({}) {} times within {} s; the program "
            "stops",
            describe(reason), limit_.crashes, seconds);
        log(Level::Error, kLogTarget, *failure_);
        eprint_line(*failure_);
        end_(kWebProcessFailureCode);
        return;
    }
    log(Level::Error, kLogTarget,
        fmt::format("the web process that shows the pages ended ({}); loading every page again",
                    describe(reason)));
    // After the views that shared the process have all reported it.
    pending_ = g_idle_add(&WebProcessRecovery::replace_views, this);
}

gboolean WebProcessRecovery::replace_views(gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    auto& self = *static_cast<WebProcessRecovery*>(data);
    self.pending_ = 0;
    const auto dead = std::exchange(self.dead_, {});
    // In creation order, so that the first window's new view starts the process the others join;
    // the new process gets the same settings as the first.
    self.environment_.put();
    for (const WindowRef& window : self.host_.in_order()) {
        if (dead.contains(window->label())) window->replace_view(self.web_);
    }
    self.environment_.take();
    return G_SOURCE_REMOVE;
}

}  // namespace vexil::gtk
