/*
 * Collects plugins, a setup hook and a command handler, then moves them into a Manager that the
 * App owns. A builder is good for one build, since its parts are moved out.
 */
#include "vexil/builder.hpp"

#include "manager.hpp"
#include "manager_owner.hpp"

namespace vexil {

Builder::Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

std::expected<App, std::string> Builder::build(Context context,
                                               std::unique_ptr<Backend> backend) && {
    // Tested before the builder's parts are moved, so this error leaves them in place.
    if (!backend) return std::unexpected("no native runtime");
    auto manager = std::make_unique<ManagerOwner>(
        std::make_unique<Manager>(std::move(context), std::move(backend), std::move(plugins_),
                                  std::move(setup_), std::move(handler_)));
    // The owner already holds the manager here, so a plugin's failure ends the manager through its
    // owner.
    if (auto ok = manager->get()->initialize_plugins(); !ok) return std::unexpected(ok.error());
    return App(std::move(manager));
}

App::App(std::unique_ptr<ManagerOwner> manager) : manager_(std::move(manager)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
// The manager ends here, on the thread that lets go of the application (see ManagerOwner).
App::~App() = default;

// A moved-from App has no owner, so neither this nor run may be called on it.
AppHandle App::handle() const { return AppHandle(manager_->get()); }

int App::run() { return manager_->get()->run(); }

}  // namespace vexil
