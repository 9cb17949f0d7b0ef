#pragma once
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexil/app.hpp"
#include "vexil/backend.hpp"
#include "vexil/invoke.hpp"
#include "vexil/plugin.hpp"

namespace vexil {

using SetupHook = std::function<std::expected<void, std::string>(const AppHandle&)>;

class App;
class ManagerOwner;

// Collects plug-ins, the setup hook and the command table before the application exists.
class Builder {
  public:
    Builder();
    Builder& plugin(std::unique_ptr<Plugin> plugin);
    Builder& setup(SetupHook hook);
    Builder& invoke_handler(CommandHandler handler);

    const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

    // Creates the manager and the runtime on `backend` and initialises every plug-in in order.
    std::expected<App, std::string> build(Context context, std::unique_ptr<Backend> backend) &&;

  private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    SetupHook setup_;
    CommandHandler handler_;
};

class App {
  public:
    explicit App(std::unique_ptr<ManagerOwner> manager);
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    // Returns once the manager has ended, on this thread, also when another thread still held
    // it for a moment.
    ~App();

    AppHandle handle() const;

    // Runs the event loop. At its ready event the windows of the table are created in order,
    // then the setup hook runs; a failure there writes "Failed to setup app: ..." to standard
    // error and exits with 101. Returns the loop's exit code when it ends: 0 once the last
    // window is gone, the code given to AppHandle::exit, or 128 + N after signal N (SIGTERM,
    // SIGINT) on the gtk backend.
    int run();

  private:
    std::unique_ptr<ManagerOwner> manager_;
};

}  // namespace vexil
