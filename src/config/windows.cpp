/*
 * Holds the fixed table of windows: the main one, visible and decorated from the start, and the
 * small ones made by timer_window, which differ only in label, page, title, size and transparency.
 * Each url has to name an embedded page, since build_app_context rejects the context otherwise.
 */
#include "config/windows.hpp"

namespace kestrel::config {
namespace {
// A small, fixed-size, frameless window kept above the others, created hidden at 100, 100.
WindowEntry timer_window(std::string_view label, std::string_view url, std::string_view title,
                         double width, double height, bool transparent) {
    WindowEntry w;
    w.label = label;
    w.url = url;
    w.title = title;
    w.width = width;
    w.height = height;
    w.x = 100;
    w.y = 100;
    w.resizable = false;
    w.transparent = transparent;
    w.visible = false;
    w.decorations = false;
    w.always_on_top = true;
    return w;
}
}  // namespace

std::vector<WindowEntry> window_table() {
    // No position is set here, unlike for the timer windows.
    WindowEntry main;
    main.label = kMainWindow;
    main.url = "/index.html";
    main.title = "青隼台 (KestrelPad)";
    main.width = 800;
    main.height = 600;
    main.resizable = true;
    main.transparent = false;
    main.visible = true;
    main.decorations = true;
    main.always_on_top = false;
    // Label and title are separate values: the window labelled 可拖动番茄钟 is titled 番茄时钟, so look
    // windows up by the label constants.
    return {
        main,
        timer_window(kPomodoroWindow, "/pomodoro.html", "番茄任务倒计时", 280, 280, true),
        timer_window(kPureCountdownWindow, "/pure-countdown.html", "纯倒计时", 280, 280, true),
        timer_window(kSimpleTimerWindow, "/simple-timer.html", "番茄计时", 200, 80, true),
        timer_window(kAutoTimerWindow, "/auto-timer.html", "自动计时", 180, 70, true),
        // The floating clock paints its own background, so its window is opaque.
        timer_window(kDraggablePomodoroWindow, "/draggable-pomodoro.html", "番茄时钟", 150, 150,
                     false),
    };
}

}  // namespace kestrel::config
