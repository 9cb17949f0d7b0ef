#pragma once
#include <glib-object.h>

#include <memory>

#include "backend/gtk/native_window.hpp"

namespace vexil::gtk {

// Connects `callback` to `signal` of `instance` with a counted reference to the window record as
// its data, released when the handler goes away (with the instance), so a late signal never
// reaches a freed record.
inline void connect(gpointer instance, const char* signal, GCallback callback,
                    const WindowRef& window, GConnectFlags flags = GConnectFlags{}) {
    auto data = std::make_unique<WindowRef>(window);
    g_signal_connect_data(
        instance, signal, callback, data.release(),
        [](gpointer p, GClosure*) {
            const std::unique_ptr<WindowRef> owned(static_cast<WindowRef*>(p));
        },
        flags);
}

// The record behind a handler's data.
inline NativeWindow& record(gpointer data) { return **static_cast<WindowRef*>(data); }

}  // namespace vexil::gtk
