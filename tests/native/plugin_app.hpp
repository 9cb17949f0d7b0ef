#pragma once
// The real configuration on the headless backend with chosen plug-ins registered, for the
// plug-in tests; pages are probes as in test_app.hpp.
#include <memory>
#include <utility>
#include <vector>

#include "test_app.hpp"

namespace kestrel::testing {

class PluginApp : public TestApp {
  public:
    explicit PluginApp(std::vector<std::unique_ptr<vexil::Plugin>> plugins)
        : TestApp(command_handler, {}, std::move(plugins)) {}
};

}  // namespace kestrel::testing
