/*
 * Lets a page ask for, switch on and switch off start at login for the running program. The
 * plug-in's initialize finds the executable and builds the Autostart object, so it has to succeed
 * before commands can work. After that handle posts the work to the application's executor and
 * returns without waiting; the posted task sends the answer.
 */
#include <fmt/format.h>

#include <asio/post.hpp>
#include <filesystem>
#include <memory>
#include <optional>

#include "vexil/autostart.hpp"
#include "vexil/plugins.hpp"

namespace vexil {
namespace {

std::expected<std::string, std::string> running_executable() {
    std::error_code ec;
    // The link leads to the running program's own file, whatever the working directory or the name
    // it was started by.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::unexpected(fmt::format("cannot find the running executable: {}", ec.message()));
    return path.string();
}

// Start at login for the running executable under the product name, without arguments.
class AutostartPlugin final : public Plugin {
  public:
    explicit AutostartPlugin(std::shared_ptr<AutostartStore> store) : store_(std::move(store)) {}

    std::string name() const override { return "autostart"; }

    std::expected<void, std::string> initialize(const AppHandle& app) override {
        auto program = running_executable();
        if (!program) return std::unexpected(program.error());
        // A store given at construction wins; otherwise entries go under the user's configuration
        // folder.
        auto store = store_ ? store_ : make_xdg_autostart_store(user_config_dir());
        autostart_ = std::make_shared<const Autostart>(
            std::move(store), app.package().name, AutostartStore::Command{std::move(*program), {}});
        return {};
    }

    bool handle(Invoke& call) override {
        // Other names are turned down before the responder is moved away, so the call can still be
        // answered elsewhere.
        if (call.cmd != "is_enabled" && call.cmd != "enable" && call.cmd != "disable") return false;
        // Files are touched on the worker pool, never on the event loop.
        asio::post(call.app.executor(), [autostart = autostart_, cmd = call.cmd,
                                         responder = std::move(call.responder)]() mutable {
            // Reached when initialize has not run or has failed.
            if (!autostart) return responder.reject("start at login is not set up");
            std::expected<Json, std::string> answer;
            if (cmd == "is_enabled") {
                const auto on = autostart->is_enabled();
                answer =
                    on ? std::expected<Json, std::string>(Json(*on)) : std::unexpected(on.error());
            } else {
                // Neither change has a result to report, so success becomes null.
                const auto done = cmd == "enable" ? autostart->enable() : autostart->disable();
                answer = done ? std::expected<Json, std::string>(Json(nullptr))
                              : std::unexpected(done.error());
            }
            if (answer)
                responder.resolve(std::move(*answer));
            else
                responder.reject(answer.error());
        });
        return true;
    }

  private:
    std::shared_ptr<AutostartStore> store_;
    // Null until initialize succeeds. Posted tasks hold a share of their own, so the object
    // outlives the plug-in if a task is still waiting.
    std::shared_ptr<const Autostart> autostart_;
};

}  // namespace

std::unique_ptr<Plugin> plugins::autostart(std::shared_ptr<AutostartStore> store) {
    return std::make_unique<AutostartPlugin>(std::move(store));
}

}  // namespace vexil
