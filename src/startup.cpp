#include "startup.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>
#include <vexil/console.hpp>
#include <vexil/plugins.hpp>
#include <vexil/single_instance.hpp>

#include "commands/command_table.hpp"
#include "config/assets.hpp"
#include "config/identity.hpp"
#include "named_thread.hpp"

namespace kestrel {

std::expected<vexil::Context, std::string> build_context() {
    return config::build_app_context(config::asset_table());
}

namespace {

// Claims the data folder; none when this start has handed over to the program that holds it.
std::optional<vexil::InstanceLock> claim_or_hand_over(const SingleInstance& instance,
                                                      const vexil::Context& context) {
    auto claim = vexil::claim_instance(instance.dir);
    if (!claim) vexil::fail("error while running vexil application: " + claim.error());
    if (const auto* const silent = std::get_if<vexil::NoAnswer>(&*claim)) {
        // Stopped or stuck: a polite request to end (SIGTERM) waits for the loop it is stuck in.
        const auto& name = context.package.name;
        vexil::fail(fmt::format(
            "{} is already running but does not respond (no answer within {} s); end it, for "
            "example with `pkill -KILL -x {}` or the desktop's system monitor, and start {} again.",
            name, std::chrono::duration_cast<std::chrono::seconds>(silent->waited).count(),
            config::kProgramName, name));
    }
    if (std::holds_alternative<vexil::HandedOver>(*claim)) {
        vexil::print_line(
            fmt::format("{} is already running; its window has been brought to the front.",
                        context.package.name));
        return std::nullopt;
    }
    return std::move(std::get<vexil::InstanceLock>(*claim));
}

// Shows the window, out of the taskbar if it was minimised, in front of the others. A program
// whose window was closed cannot show it again: it ends, and the start that asked takes over.
bool present(const vexil::AppHandle& app, const std::string& label) {
    // No window yet: still starting, and the window shows itself once it is made.
    if (app.window_labels().empty()) return true;
    const auto window = app.find_window(label);
    if (!window) {
        app.exit(0);
        return false;
    }
    for (const vexil::WindowOp& op :
         {vexil::WindowOp(vexil::op::Show()), vexil::WindowOp(vexil::op::Unminimize()),
          vexil::WindowOp(vexil::op::SetFocus())}) {
        (void)window->send_op(op);
    }
    return true;
}

}  // namespace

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
    builder.plugin(vexil::plugins::store());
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

    // Before the backend: a start that hands over must never open the web views' data.
    std::optional<vexil::InstanceLock> instance;
    if (parts.single_instance) {
        instance = claim_or_hand_over(*parts.single_instance, **built);
        if (!instance) return 0;
    }

    auto backend = parts.make_backend();
    if (!backend) vexil::fail("error while running vexil application: " + backend.error());
    auto app = std::move(builder).build(std::move(**built), std::move(*backend));
    if (!app) vexil::fail("error while running vexil application: " + app.error());

    // Told once the loop has ended, so that a later start waits for the folder instead of being
    // told that this process has shown itself.
    const auto ending = std::make_shared<std::atomic<bool>>(false);
    if (instance) {
        instance->serve([handle = app->handle(), label = parts.single_instance->window, ending] {
            return !ending->load() && present(handle, label);
        });
    }

    const int code = app->run();
    ending->store(true);
    // The application, declared after the lock, goes first: the folder is given up only once
    // the web views are done with it.
    return code;
}

}  // namespace kestrel
