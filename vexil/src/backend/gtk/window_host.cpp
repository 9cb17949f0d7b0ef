/*
 * Keeps live windows in a map for lookup by label and a separate list of labels for creation
 * order. Adding and forgetting change both, while the ordered queries walk the list and resolve
 * each label through find().
 */
#include "backend/gtk/window_host.hpp"

#include <algorithm>

namespace vexil::gtk {

void WindowHost::web_process_ended(const NativeWindow& window,
                                   WebKitWebProcessTerminationReason reason) const {
    if (web_process_ended_) web_process_ended_(window, reason);
}

WindowRef WindowHost::find(std::string_view label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

WindowRef WindowHost::first() const {
    for (const auto& label : order_) {
        if (auto window = find(label)) return window;
    }
    return nullptr;
}

std::vector<WindowRef> WindowHost::in_order() const {
    // The copied references let a caller add or forget windows while going through the result.
    std::vector<WindowRef> windows;
    for (const auto& label : order_) {
        if (auto window = find(label)) windows.push_back(std::move(window));
    }
    return windows;
}

std::vector<WindowRef> WindowHost::by_label() const {
    std::vector<WindowRef> windows;
    for (const auto& [label, window] : windows_) windows.push_back(window);
    return windows;
}

void WindowHost::add(const std::string& label, WindowRef window) {
    // The label must be new: emplace() keeps an existing entry, yet the list would gain the label
    // again.
    windows_.emplace(label, std::move(window));
    order_.push_back(label);
}

void WindowHost::forget(const std::string& label) {
    windows_.erase(label);
    std::erase(order_, label);
}

}  // namespace vexil::gtk
