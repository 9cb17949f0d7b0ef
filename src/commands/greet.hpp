#pragma once
#include <vexil/invoke.hpp>

namespace kestrel {

// Answers a one-line greeting that carries the given `name` unchanged.
void greet(vexil::Invoke& call);

}  // namespace kestrel
