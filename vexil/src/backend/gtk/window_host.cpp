#include <algorithm>

#include "backend/gtk/native_window.hpp"

namespace vexil::gtk {

WindowRef WindowHost::find(std::string_view label) const {
    const auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second;
}

WindowRef WindowHost::first() const {
    for (const auto& label : order) {
        if (auto window = find(label)) return window;
    }
    return nullptr;
}

void WindowHost::forget(const std::string& label) {
    windows.erase(label);
    std::erase(order, label);
}

}  // namespace vexil::gtk
