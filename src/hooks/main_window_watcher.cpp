/*
 * Turns resize events of the main window into minimize and restore events broadcast through that
 * window. The installer finds the window and attaches a handler that passes its events to
 * main_window_minimize_watcher, which compares the new size with the stored flag and calls
 * transition only when the state changes.
 */
#include "hooks/main_window_watcher.hpp"

#include <memory>
#include <vexil/console.hpp>

#include "config/windows.hpp"

namespace kestrel {
namespace {

// Flips the flag first, then reports through the main window when it is still there.
void transition(MainWindowWatcher& watcher, bool minimized, std::string_view line,
                std::string_view event, std::string_view sent_line) {
    vexil::print_line(line);
    watcher.main_window_minimized = minimized;
    // Looked up anew for each change instead of being kept, since the window may be gone by then;
    // the flag has changed all the same.
    if (auto main = watcher.app.find_window(config::kMainWindow)) {
        main->broadcast(event, vexil::Json::object());
        vexil::print_line(sent_line);
    }
}

}  // namespace

std::expected<void, std::string> install_main_window_watcher(const vexil::AppHandle& app) {
    auto main = app.find_window(config::kMainWindow);
    if (!main) return {};
    vexil::print_line("Adding resize listener to main window");
    // The shell copies the handler for each call, so the flag lives behind a shared pointer.
    auto watcher = std::make_shared<MainWindowWatcher>(MainWindowWatcher{app, false});
    main->on_window_event([watcher](const vexil::WindowEvent& event) {
        main_window_minimize_watcher(*watcher, event);
    });
    return {};
}

void main_window_minimize_watcher(MainWindowWatcher& watcher, const vexil::WindowEvent& event) {
    const auto* resized = std::get_if<vexil::ev::Resized>(&event);
    if (resized == nullptr) return;
    const bool zero = resized->size.width == 0 || resized->size.height == 0;
    // The flag lets only changes through: the sizes 800 x 600, 0 x 0, 0 x 0, 800 x 600 give one
    // minimize and one restore.
    if (zero && !watcher.main_window_minimized) {
        transition(watcher, true, "Main window minimized", kWindowMinimizeEvent,
                   "Sent vexil://window-minimize event to main window");
    } else if (!zero && watcher.main_window_minimized) {
        transition(watcher, false, "Main window restored", kWindowRestoreEvent,
                   "Sent vexil://window-restore event to main window");
    }
}

}  // namespace kestrel
