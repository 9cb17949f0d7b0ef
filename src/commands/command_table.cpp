#include "commands/command_table.hpp"

#include <algorithm>

#include <asio/post.hpp>

#include "commands/greet.hpp"

namespace kestrel {

bool CommandTable::handle(vexil::Invoke& call) const {
    // Names match byte for byte: no case folding, trimming or prefixes.
    const auto it = std::ranges::find(commands_, std::string_view(call.cmd), &Command::name);
    if (it == commands_.end()) return false;
    if (it->sync) {
        it->sync(call);
        return true;
    }
    // The whole call moves onto the pool; the answer comes from there.
    const auto executor = call.app.executor();
    asio::post(executor, [call = std::move(call), body = it->async]() mutable {
        auto result = body(call);
        if (result) call.responder.resolve(nullptr);
        else call.responder.reject(std::move(result.error()));
    });
    return true;
}

const CommandTable& app_commands() {
    static const CommandTable table({
        Command{"greet", greet, {}},
    });
    return table;
}

bool command_handler(vexil::Invoke& call) { return app_commands().handle(call); }

}  // namespace kestrel
