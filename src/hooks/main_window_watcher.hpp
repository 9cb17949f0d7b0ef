#pragma once
#include <expected>
#include <string>
#include <vexil/app.hpp>
#include <vexil/window.hpp>

namespace kestrel {

inline constexpr std::string_view kWindowMinimizeEvent = "vexil://window-minimize";
inline constexpr std::string_view kWindowRestoreEvent = "vexil://window-restore";

// The watcher's own state; only the event-loop thread touches it.
struct MainWindowWatcher {
    vexil::AppHandle app;
    bool main_window_minimized = false;
};

// The setup hook: attaches the minimise/restore watcher to the window "main", if there is one.
// Never fails.
std::expected<void, std::string> install_main_window_watcher(const vexil::AppHandle& app);

// Turns the main window's resize events into `vexil://window-minimize` (a zero width or height
// while shown) and `vexil://window-restore` (a non-zero size while minimised); every other event
// is ignored.
void main_window_minimize_watcher(MainWindowWatcher& watcher, const vexil::WindowEvent& event);

}  // namespace kestrel
