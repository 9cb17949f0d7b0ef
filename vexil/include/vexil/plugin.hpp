#pragma once
#include <expected>
#include <string>

#include "vexil/invoke.hpp"

namespace vexil {

// A service the shell hosts. Its commands are reached as "plugin:<name>|<command>".
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
    // Runs while the application is built, in registration order.
    virtual std::expected<void, std::string> initialize(const AppHandle& app) {
        (void)app;
        return {};
    }
    // A script run at document start in every page.
    virtual std::string init_script() const { return {}; }
    // `invoke.cmd` is the part after "|". Returns false when the plug-in has no such command.
    virtual bool handle(Invoke& invoke) {
        (void)invoke;
        return false;
    }
};

}  // namespace vexil
