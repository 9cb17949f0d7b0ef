/*
 * Answers at once through the call's responder: the read error when `name` cannot be read,
 * otherwise the greeting around it.
 */
#include "commands/greet.hpp"

#include <fmt/format.h>

#include <vexil/args.hpp>

namespace kestrel {

void greet(vexil::Invoke& call) {
    auto name = vexil::read_arg<std::string>(call, "greet", "name");
    if (!name) {
        call.responder.reject(name.error());
        return;
    }
    call.responder.resolve(fmt::format("Hello, {}! You've been greeted from native code!", *name));
}

}  // namespace kestrel
