#include "plugins/updater_settings.hpp"
#include "vexil/plugins.hpp"

namespace vexil {
namespace {

// Reads its endpoints and public key from the plug-in settings when it is set up, and refuses
// a section it cannot read or an endpoint that is not HTTPS, which stops the start-up.
class UpdaterPlugin final : public Plugin {
  public:
    std::string name() const override { return "updater"; }

    std::expected<void, std::string> initialize(const AppHandle& app) override {
        const auto& sections = app.context().plugins;
        const auto section = sections.find(name());
        auto settings = read_updater_settings(section == sections.end() ? Json() : section->second);
        if (!settings) return std::unexpected(settings_error(name(), settings.error()));
        settings_ = std::move(*settings);
        return {};
    }

  private:
    UpdaterSettings settings_;
};

}  // namespace

std::unique_ptr<Plugin> plugins::updater() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace vexil
