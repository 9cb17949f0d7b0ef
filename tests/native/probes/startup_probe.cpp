// Runs start-up with some parts swapped, so that tests can watch the process from outside:
// its standard output and error and its exit code. The first argument names the scenario.
#include <fmt/format.h>
#include <pthread.h>

#include <string>
#include <string_view>
#include <vexil/console.hpp>
#include <vexil/environment.hpp>
#include <vexil/headless.hpp>

#include "startup.hpp"

using namespace kestrel;

// Fills in the ordinary start-up parts on a headless backend, swaps those the scenario names, and
// exits with what run_with returns. An absent or unknown scenario swaps nothing.
int main(int argc, char** argv) {
    vexil::set_thread_name("main");
    const std::string_view scenario = argc > 1 ? argv[1] : "";
    vexil::HeadlessBackend* backend = nullptr;

    StartupParts parts{
        .build_context = build_context,
        .make_backend = [&]() -> std::expected<std::unique_ptr<vexil::Backend>, std::string> {
            auto b = std::make_unique<vexil::HeadlessBackend>();
            // The returned pointer hands ownership to start-up; this plain copy lets the setup
            // parts below reach the backend. It is null until make_backend has run, so only code
            // that runs later may use it.
            backend = b.get();
            if (scenario == "window-fails")
                backend->fail_create("纯倒计时", "the display went away");
            return b;
        },
        .setup = {},
    };

    if (scenario == "context-fails") {
        parts.build_context = []() -> std::expected<vexil::Context, std::string> {
            return std::unexpected("invalid version `x`");
        };
    } else if (scenario == "context-thread") {
        // Reports on whichever thread start-up uses to build the context: the system's name for
        // it, the library's name for it and its stack size. The real context is built afterwards,
        // so start-up carries on as usual.
        parts.build_context = [] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            pthread_attr_t attr;
            // Reads the attributes of the running thread, not the defaults for new ones. The call
            // allocates, hence the destroy once the size is read.
            pthread_getattr_np(pthread_self(), &attr);
            std::size_t stack = 0;
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
            vexil::print_line(
                fmt::format("context thread: {} | {} | {}", name, vexil::thread_name(), stack));
            return build_context();
        };
    } else if (scenario == "backend-fails") {
        parts.make_backend = []() -> std::expected<std::unique_ptr<vexil::Backend>, std::string> {
            return std::unexpected("cannot open display");
        };
    } else if (scenario == "setup-fails") {
        parts.setup = [](const vexil::AppHandle&) -> std::expected<void, std::string> {
            return std::unexpected("main window missing");
        };
    }

    // The updater refuses its settings section: start-up stops while the plug-ins start.
    if (scenario == "updater-insecure" || scenario == "updater-unreadable") {
        parts.build_context = [scenario]() -> std::expected<vexil::Context, std::string> {
            auto ctx = build_context();
            // A failed result holds no context to alter, so its error is passed on untouched.
            if (!ctx) return ctx;
            auto& updater = ctx->plugins["updater"];
            if (scenario == "updater-insecure") {
                updater["endpoints"] = {"http://updates.kestrel-pad.app/latest.json"};
            } else {
                updater["pubkey"] = 5;
            }
            return ctx;
        };
    }

    // Prints where each plug-in's page script begins in the pages' init script, in page order.
    if (scenario == "plugin-scripts") {
        parts.setup = [&](const vexil::AppHandle& app) -> std::expected<void, std::string> {
            const auto script = backend->window("main")->init_script;
            vexil::print_line(fmt::format(
                "opener script before dialog script: {}",
                script.find("plugin:opener|open_url") < script.find("plugin:dialog|message")));
            // Posted, so the windows go after setup has returned; while any is left the process
            // would not end.
            app.post_to_main([&backend] {
                for (const auto& label : backend->labels()) backend->destroy_window(label);
            });
            return {};
        };
    }

    // context-thread shares this part because it must also close its windows to come to an end.
    if (scenario == "close-windows" || scenario == "context-thread") {
        // Close the main window first: the hidden timer windows keep the process alive until
        // they are gone too.
        parts.setup = [&](const vexil::AppHandle& app) -> std::expected<void, std::string> {
            vexil::print_line(fmt::format("setup sees {} windows, main found: {}",
                                          app.window_labels().size(),
                                          app.find_window("main").has_value()));
            backend->destroy_window("main");
            // The handle is copied because this task runs after setup has returned, when the `app`
            // reference may no longer be valid. `backend` is a local of main, which outlives
            // run_with, so a reference will do.
            app.post_to_main([app, &backend] {
                vexil::print_line(
                    fmt::format("after closing main: {} windows", app.window_labels().size()));
                for (const auto& label : backend->labels()) backend->destroy_window(label);
            });
            return {};
        };
    }
    return run_with(std::move(parts));
}
