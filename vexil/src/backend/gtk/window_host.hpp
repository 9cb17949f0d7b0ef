#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/gtk/web_context.hpp"
#include "vexil/backend.hpp"

namespace vexil::gtk {

class NativeWindow;
using WindowRef = std::shared_ptr<NativeWindow>;

// The table of live windows and what they report to: the core's callbacks and the end of a web
// process. Lives on the GTK thread, longer than every window that points at it.
class WindowHost {
  public:
    using WebProcessEnded =
        std::function<void(const NativeWindow&, WebKitWebProcessTerminationReason)>;

    WindowHost() = default;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Assigned in place: the address of the asset source stays the same for good.
    void set_events(BackendEvents events) { events_ = std::move(events); }
    const BackendEvents& events() const { return events_; }
    const AssetSource* asset_source() const { return &events_.asset_request; }

    void set_web_process_ended(WebProcessEnded ended) { web_process_ended_ = std::move(ended); }
    void web_process_ended(const NativeWindow& window,
                           WebKitWebProcessTerminationReason reason) const;

    WindowRef find(std::string_view label) const;
    // The first live window in creation order ("main" in the application's table).
    WindowRef first() const;
    // The live windows, in creation order and by label.
    std::vector<WindowRef> in_order() const;
    std::vector<WindowRef> by_label() const;
    // Calls `fn` with each live window by label, without copying the table; `fn` must not add or
    // remove windows.
    template <class Fn>
    void for_each(Fn&& fn) const {
        for (const auto& [label, window] : windows_) fn(*window);
    }

    void add(const std::string& label, WindowRef window);
    void forget(const std::string& label);

  private:
    BackendEvents events_;
    WebProcessEnded web_process_ended_;
    std::map<std::string, WindowRef, std::less<>> windows_;
    std::vector<std::string> order_;  // labels in creation order
};

}  // namespace vexil::gtk
