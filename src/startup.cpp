#include "startup.hpp"

#include <fmt/format.h>

#include <optional>
#include <vexil/console.hpp>
#include <vexil/plugins.hpp>

#include "commands/command_table.hpp"
#include "config/assets.hpp"
#include "config/identity.hpp"
#include "named_thread.hpp"

namespace kestrel {

std::expected<vexil::Context, std::string> build_context() {
    return config::build_app_context(config::asset_table());
}

int run_with(StartupParts parts) {
    vexil::print_line("Starting Vexil app...");
    vexil::print_line("Initializing plugins...");

    vexil::Builder builder;
    // Registered, and so initialised, in this order.
    builder.plugin(vexil::plugins::opener());
    builder.plugin(vexil::plugins::log());
    builder.plugin(vexil::plugins::updater());
    builder.plugin(vexil::plugins::dialog(std::move(parts.dialogs)));
    builder.plugin(vexil::plugins::autostart());
    if (parts.setup) builder.setup(std::move(parts.setup));
    builder.invoke_handler(command_handler);

    std::optional<std::expected<vexil::Context, std::string>> built;
    auto started = run_on_thread(std::string(kContextThreadName), kContextThreadStack,
                                 [&] { built = parts.build_context(); });
    if (!started) vexil::fail("unable to create thread with 8MiB stack: " + started.error());
    if (!built || !*built) {
        vexil::eprint_line(fmt::format("thread '{}' panicked:\n{}", kContextThreadName,
                                       built ? built->error() : "no context"));
        vexil::fail("the generated Vexil `Context` panicked during creation");
    }

    auto backend = parts.make_backend();
    if (!backend) vexil::fail("error while running vexil application: " + backend.error());
    auto app = std::move(builder).build(std::move(**built), std::move(*backend));
    if (!app) vexil::fail("error while running vexil application: " + app.error());

    return app->run();
}

}  // namespace kestrel
