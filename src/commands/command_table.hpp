#pragma once
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <vexil/invoke.hpp>

namespace kestrel {

// A command whose body runs on the worker pool; it reads its own arguments and answers null on
// success or its error text.
using AsyncBody = std::function<std::expected<void, std::string>(const vexil::Invoke&)>;

struct Command {
    std::string_view name;
    // Synchronous commands answer on the calling thread; the rest run on the worker pool.
    std::function<void(vexil::Invoke&)> sync;
    AsyncBody async;
};

class CommandTable {
  public:
    explicit CommandTable(std::vector<Command> commands) : commands_(std::move(commands)) {}

    // True when the call was taken (it is then answered exactly once, now or later); false,
    // with the call untouched, to let the shell answer "Command {} not found".
    bool handle(vexil::Invoke& call) const;
    std::span<const Command> commands() const { return commands_; }

  private:
    std::vector<Command> commands_;
};

// The application's commands, in registration order.
const CommandTable& app_commands();

// The command table's entry point, as installed in the shell.
bool command_handler(vexil::Invoke& call);

}  // namespace kestrel
