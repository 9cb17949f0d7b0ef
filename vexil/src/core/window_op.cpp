/*
 * Describes a window operation as one short line: its name, then its values if it has them.
 * std::visit picks the lambda for the type the variant holds. There is no catch-all among them, so
 * a type added to WindowOp does not compile until it gets a lambda here.
 */
#include <fmt/format.h>

#include "vexil/window.hpp"

namespace vexil {
namespace {
// Joins several lambdas into one object that offers the call operators of them all.
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
}  // namespace

std::string describe(const WindowOp& op) {
    return std::visit(overloaded{
                          [](const op::Show&) -> std::string { return "show"; },
                          [](const op::Hide&) -> std::string { return "hide"; },
                          [](const op::Minimize&) -> std::string { return "minimize"; },
                          [](const op::Unminimize&) -> std::string { return "unminimize"; },
                          [](const op::SetAlwaysOnTop& o) -> std::string {
                              return fmt::format("set_always_on_top {}", o.on);
                          },
                          [](const op::SetSize& o) -> std::string {
                              // Width comes first: 800 wide and 600 high gives "set_size 800x600".
                              return fmt::format("set_size {}x{}", o.size.width, o.size.height);
                          },
                          [](const op::SetPosition& o) -> std::string {
                              return fmt::format("set_position {},{}", o.position.x, o.position.y);
                          },
                          [](const op::SetFocus&) -> std::string { return "set_focus"; },
                          [](const op::StartDragging&) -> std::string { return "start_dragging"; },
                      },
                      op);
}

}  // namespace vexil
