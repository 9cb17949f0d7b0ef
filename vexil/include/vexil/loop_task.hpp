#pragma once
#include <functional>

namespace vexil {

// Work handed to the event loop. Move-only, so that what it answers through (a responder, a
// promise) moves in with it instead of being shared.
using LoopTask = std::move_only_function<void()>;

}  // namespace vexil
