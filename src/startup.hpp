#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vexil/backend.hpp>
#include <vexil/builder.hpp>
#include <vexil/config.hpp>
#include <vexil/dialogs.hpp>

namespace kestrel {

inline constexpr std::string_view kContextThreadName = "generated vexil context creation";
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// One running program per data folder.
struct SingleInstance {
    // Claimed before any web view exists; its holder is shown when a later start hands over.
    std::filesystem::path dir;
    // The window brought to the front then.
    std::string window;
};

// What start-up is made of; the program uses the real parts, tests swap some of them.
struct StartupParts {
    std::function<std::expected<vexil::Context, std::string>()> build_context;
    std::function<std::expected<std::unique_ptr<vexil::Backend>, std::string>()> make_backend;
    vexil::SetupHook setup;
    // Shows the message dialogs; without one, the dialog plug-in's calls fail.
    std::shared_ptr<vexil::DialogService> dialogs;
    // Without it, any number of programs may run side by side.
    std::optional<SingleInstance> single_instance;
};

// The real context: the built-in configuration over the embedded assets.
std::expected<vexil::Context, std::string> build_context();

// Start-up: writes the two start lines, registers the plug-ins, the setup hook and the command
// table, builds the context on its own thread, builds the application and runs the event loop.
// Returns the loop's exit code once the application is torn down, or 0 at once when it has
// handed over to the program that already runs on the same data folder; a failed start ends the
// process with 101 (vexil::fail), once the installed failure reporter, if any, has shown why.
int run_with(StartupParts parts);

using ContextBuilder = std::function<std::expected<vexil::Context, std::string>()>;

// The program's start-up with the real parts, over the context that `build` makes; main returns
// what it returns.
int run(const ContextBuilder& build = build_context);

}  // namespace kestrel
