#include "commands/window_commands.hpp"

#include <fmt/format.h>

#include <vexil/args.hpp>
#include <vexil/console.hpp>

#include "config/windows.hpp"

namespace kestrel {
namespace {

using vexil::WindowOp;
namespace op = vexil::op;

// A monitor's place and extent in logical pixels.
struct LogicalArea {
    double x;
    double y;
    double width;
    double height;
};

LogicalArea logical_area(const vexil::MonitorInfo& m) {
    return {m.position.x / m.scale_factor, m.position.y / m.scale_factor,
            m.size.width / m.scale_factor, m.size.height / m.scale_factor};
}

std::expected<LogicalArea, std::string> monitor_of(const vexil::WindowHandle& window) {
    auto monitor = window.current_monitor();
    if (!monitor) return std::unexpected(std::move(monitor.error()));
    if (!*monitor) return std::unexpected(std::string("无法获取显示器"));
    return logical_area(**monitor);
}

// Sets the ring countdown's size, then places it by `place` on its monitor.
template <class Place>
std::expected<void, std::string> size_and_place(const vexil::WindowHandle& window, double width,
                                                double height, Place place) {
    if (auto sent = window.send_op(op::SetSize{{width, height}}); !sent) return sent;
    auto area = monitor_of(window);
    if (!area) return std::unexpected(std::move(area.error()));
    return window.send_op(op::SetPosition{place(*area)});
}

bool is_text_timer(std::string_view label) {
    return label == config::kSimpleTimerWindow || label == config::kAutoTimerWindow;
}

}  // namespace

std::expected<void, std::string> minimize_window(const vexil::Invoke& call) {
    if (auto ring = call.app.find_window(config::kPomodoroWindow)) {
        if (auto sent = ring->send_op(op::Minimize{}); !sent) return sent;
    }
    return {};
}

std::expected<void, std::string> set_always_on_top(const vexil::Invoke& call) {
    const auto on = vexil::read_arg<bool>(call, "set_always_on_top", "alwaysOnTop");
    if (!on) return std::unexpected(on.error());
    if (auto ring = call.app.find_window(config::kPomodoroWindow)) {
        if (auto sent = ring->send_op(op::SetAlwaysOnTop{*on}); !sent) return sent;
    }
    auto clock = call.app.find_window(config::kDraggablePomodoroWindow);
    if (!clock) {
        vexil::print_line("Draggable pomodoro window not found");
        return {};
    }
    if (auto sent = clock->send_op(op::SetAlwaysOnTop{*on}); !sent) return sent;
    vexil::print_line(fmt::format("Set draggable pomodoro window always on top: {}", *on));
    return {};
}

std::expected<void, std::string> start_dragging(const vexil::Invoke& call) {
    // The ring drags itself with this command (a press on its disc); dragging the floating
    // clock instead would leave the ring where it is under the pointer.
    const std::string_view target = call.window == config::kPomodoroWindow
                                        ? config::kPomodoroWindow
                                        : config::kDraggablePomodoroWindow;
    // A drag that cannot be handed over simply does not happen; the page has nothing to do
    // about it.
    if (auto window = call.app.find_window(target)) {
        (void)window->send_op(op::StartDragging{});
    }
    return {};
}

std::expected<void, std::string> close_window(const vexil::Invoke& call) {
    if (auto ring = call.app.find_window(config::kPomodoroWindow)) {
        if (auto sent = ring->send_op(op::Hide{}); !sent) return sent;
    }
    if (auto clock = call.app.find_window(config::kDraggablePomodoroWindow)) {
        if (auto sent = clock->send_op(op::Hide{}); !sent) return sent;
        vexil::print_line("Draggable pomodoro window hidden");
    }
    // The text timers close themselves with this command (a click on the page), so the window
    // that asked goes too; without this their close click would leave them on screen.
    if (is_text_timer(call.window)) {
        if (auto self = call.app.find_window(call.window)) {
            if (auto sent = self->send_op(op::Hide{}); !sent) return sent;
        }
    }
    return {};
}

std::expected<void, std::string> minimize_pomodoro_window(const vexil::Invoke& call) {
    constexpr double kWidth = 220;
    constexpr double kHeight = 50;
    auto ring = call.app.find_window(config::kPomodoroWindow);
    if (!ring) return {};
    if (auto sent = ring->send_op(op::SetAlwaysOnTop{true}); !sent) return sent;
    return size_and_place(*ring, kWidth, kHeight, [](const LogicalArea& m) {
        return vexil::LogicalPosition{m.x + (m.width - kWidth) * 0.5, m.y};
    });
}

std::expected<void, std::string> restore_pomodoro_window(const vexil::Invoke& call) {
    // Not the window table's 280 x 280: the restored ring is 320 high.
    constexpr double kWidth = 280;
    constexpr double kHeight = 320;
    auto ring = call.app.find_window(config::kPomodoroWindow);
    if (!ring) return {};
    return size_and_place(*ring, kWidth, kHeight, [](const LogicalArea& m) {
        return vexil::LogicalPosition{m.x + (m.width - kWidth) * 0.5,
                                      m.y + (m.height - kHeight) * 0.5};
    });
}

}  // namespace kestrel
