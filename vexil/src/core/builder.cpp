#include "vexil/builder.hpp"

#include "manager.hpp"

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
    if (!backend) return std::unexpected("no native runtime");
    auto manager =
        std::make_shared<Manager>(std::move(context), std::move(backend), std::move(plugins_),
                                  std::move(setup_), std::move(handler_));
    if (auto ok = manager->initialize_plugins(); !ok) return std::unexpected(ok.error());
    return App(std::move(manager));
}

App::App(std::shared_ptr<Manager> manager) : manager_(std::move(manager)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
// The workers stop on the owner's thread, so the manager never ends on one of its own threads.
App::~App() {
    if (manager_) manager_->stop_workers();
}

int App::run() { return manager_->run(); }

}  // namespace vexil
