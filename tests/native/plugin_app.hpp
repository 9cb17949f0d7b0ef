#pragma once
// Runs the real configuration on the headless backend with chosen plug-ins registered, for the
// plug-in tests; pages are probes as in test_app.hpp.
#include <functional>
#include <future>
#include <memory>
#include <vector>
#include <vexil/builder.hpp>
#include <vexil/headless.hpp>

#include "test_app.hpp"

namespace kestrel::testing {

class PluginApp {
  public:
    explicit PluginApp(std::vector<std::unique_ptr<vexil::Plugin>> plugins) {
        auto backend = std::make_unique<vexil::HeadlessBackend>();
        backend_ = backend.get();
        vexil::Builder builder;
        for (auto& plugin : plugins) builder.plugin(std::move(plugin));
        builder.invoke_handler(command_handler);
        auto context = config::build_app_context(config::asset_table());
        auto app = std::move(builder).build(std::move(*context), std::move(backend));
        app_.emplace(std::move(*app));
        std::promise<void> ready;
        auto started = ready.get_future();
        backend_->post([&ready] { ready.set_value(); });
        loop_ = std::thread([this] { app_->run(); });
        started.wait();
        for (const auto& label : backend_->labels()) {
            pages_[label] = std::make_shared<PageProbe>();
            backend_->attach_page(label,
                                  [probe = pages_[label]](const vexil::Json& m) { (*probe)(m); });
        }
    }

    ~PluginApp() {
        backend_->quit(0);
        if (loop_.joinable()) loop_.join();
    }

    vexil::HeadlessBackend& backend() { return *backend_; }
    vexil::AppHandle handle() const { return app_->handle(); }
    PageProbe& page(const std::string& label) { return *pages_.at(label); }

    // Posts an invoke from a page without waiting; its id.
    std::int64_t post(const std::string& label, const std::string& cmd, const vexil::Json& args) {
        const auto id = next_id_++;
        const vexil::Json msg = {{"type", "invoke"}, {"id", id}, {"cmd", cmd}, {"args", args}};
        backend_->page_post(label, msg.dump());
        return id;
    }

    // Posts an invoke and waits for its answer message.
    vexil::Json invoke(const std::string& label, const std::string& cmd, const vexil::Json& args) {
        const auto id = post(label, cmd, args);
        return page(label).answer(id).value_or(vexil::Json{{"timeout", true}});
    }

  private:
    vexil::HeadlessBackend* backend_ = nullptr;
    std::optional<vexil::App> app_;
    std::thread loop_;
    std::int64_t next_id_ = 1;
    std::map<std::string, std::shared_ptr<PageProbe>> pages_;
};

}  // namespace kestrel::testing
