#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace vexil {

struct LogicalSize {
    double width = 0;
    double height = 0;
};
struct LogicalPosition {
    double x = 0;
    double y = 0;
};
struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

namespace op {
struct Show {};
struct Hide {};
struct Minimize {};
struct Unminimize {};
struct SetAlwaysOnTop {
    bool on = false;
};
struct SetSize {
    LogicalSize size;
};
struct SetPosition {
    LogicalPosition position;
};
struct SetFocus {};  // bring to the front and take the input
struct StartDragging {};
}  // namespace op

using WindowOp = std::variant<op::Show, op::Hide, op::Minimize, op::Unminimize, op::SetAlwaysOnTop,
                              op::SetSize, op::SetPosition, op::SetFocus, op::StartDragging>;

std::string describe(const WindowOp& op);  // for operation logs

// The monitor that holds a window, in device pixels, with its scale factor.
struct MonitorInfo {
    std::string name;
    PhysicalSize size;
    PhysicalPosition position;
    double scale_factor = 1.0;
};

namespace ev {
struct Resized {
    PhysicalSize size;  // iconify is reported as 0 x 0, de-iconify as the window's size
};
struct Moved {
    PhysicalPosition position;
};
struct Focused {
    bool focused = false;
};
struct CloseRequested {};
struct Destroyed {};
}  // namespace ev

using WindowEvent =
    std::variant<ev::Resized, ev::Moved, ev::Focused, ev::CloseRequested, ev::Destroyed>;

}  // namespace vexil
