/*
 * Answers three queries about the application straight from its context and keeps no state; the
 * dispatcher has already cut the "plugin:app|" prefix off the command it compares.
 */
#include "core/modules/modules.hpp"

namespace vexil {
namespace {

// plugin:app|version, name and identifier: the application's identity as built in.
class AppModule final : public Plugin {
  public:
    std::string name() const override { return "app"; }

    // Returning false leaves the responder unused, so the dispatcher can reject the call as not
    // found.
    bool handle(Invoke& call) override {
        const Context& context = call.app.context();
        if (call.cmd == "version")
            call.responder.resolve(context.package.version.to_string());
        else if (call.cmd == "name")
            call.responder.resolve(context.package.name);
        else if (call.cmd == "identifier")
            call.responder.resolve(context.config.identifier);
        else
            return false;
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_app_module() { return std::make_unique<AppModule>(); }

}  // namespace vexil
