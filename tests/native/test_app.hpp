#pragma once
// Runs a real application on the headless backend on a thread of its own, for tests.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>
#include <vexil/builder.hpp>
#include <vexil/headless.hpp>

#include "commands/command_table.hpp"
#include "config/assets.hpp"
#include "config/identity.hpp"

namespace kestrel::testing {

// Collects what native code delivers to one page and lets a test wait for it.
class PageProbe {
  public:
    void operator()(const vexil::Json& message) {
        const std::lock_guard lock(mutex_);
        messages_.push_back(message);
        arrivals_.push_back(std::chrono::steady_clock::now());
        arrived_.notify_all();
    }

    // One event as the page received it, with the time it arrived.
    struct Event {
        vexil::Json payload;
        std::chrono::steady_clock::time_point at;
    };

    // The events of this name that arrived so far, in arrival order.
    std::vector<Event> events(std::string_view name) const {
        const std::lock_guard lock(mutex_);
        return events_locked(name);
    }

    // Waits until `count` events of this name have arrived, up to `timeout`; gives what came.
    std::vector<Event> wait_events(std::string_view name, std::size_t count,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, timeout, [&] { return events_locked(name).size() >= count; });
        return events_locked(name);
    }

    // The answer to invoke `id`, waiting up to `timeout`.
    std::optional<vexil::Json> answer(std::int64_t id,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        std::optional<vexil::Json> found;
        arrived_.wait_for(lock, timeout, [&] {
            for (const auto& m : messages_) {
                if (m["type"] == "answer" && m["id"] == id) found = m;
            }
            return found.has_value();
        });
        return found;
    }

    std::vector<vexil::Json> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

  private:
    std::vector<Event> events_locked(std::string_view name) const {
        std::vector<Event> found;
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            const auto& m = messages_[i];
            if (m["type"] == "event" && m["event"] == name) {
                found.push_back({m["payload"], arrivals_[i]});
            }
        }
        return found;
    }

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<vexil::Json> messages_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
};

class TestApp {
  public:
    // `adjust` may change the real configuration before the application is built.
    explicit TestApp(vexil::CommandHandler handler = command_handler, vexil::SetupHook setup = {},
                     std::vector<std::unique_ptr<vexil::Plugin>> plugins = {},
                     const std::function<void(vexil::Context&)>& adjust = {}) {
        auto backend = std::make_unique<vexil::HeadlessBackend>();
        backend_ = backend.get();
        vexil::Builder builder;
        for (auto& plugin : plugins) builder.plugin(std::move(plugin));
        builder.invoke_handler(std::move(handler));
        if (setup) builder.setup(std::move(setup));
        auto context = config::build_app_context(config::asset_table());
        if (adjust) adjust(*context);
        auto app = std::move(builder).build(std::move(*context), std::move(backend));
        app_.emplace(std::move(*app));
        std::promise<void> ready;
        auto started = ready.get_future();
        backend_->post([&ready] { ready.set_value(); });
        loop_ = std::thread([this] { exit_code_ = app_->run(); });
        started.wait();
        for (const auto& label : backend_->labels()) {
            pages_[label] = std::make_shared<PageProbe>();
            backend_->attach_page(label,
                                  [probe = pages_[label]](const vexil::Json& m) { (*probe)(m); });
        }
    }

    ~TestApp() {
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

    // Sends an invoke from a page and waits for its answer.
    vexil::Json invoke(const std::string& label, const std::string& cmd, const vexil::Json& args) {
        const auto id = post(label, cmd, args);
        return page(label).answer(id).value_or(vexil::Json{{"timeout", true}});
    }

    // Registers a listener for `event` in the page of `label`, as the page bridge does; the
    // answer of the listen request (refused for pages that may not listen).
    vexil::Json listen(const std::string& label, const std::string& event) {
        return invoke(label, "plugin:event|listen", {{"event", event}, {"handler", next_id_++}});
    }

    int exit_code() {
        if (loop_.joinable()) loop_.join();
        return exit_code_;
    }

  private:
    vexil::HeadlessBackend* backend_ = nullptr;
    std::optional<vexil::App> app_;
    std::thread loop_;
    int exit_code_ = -1;
    std::int64_t next_id_ = 1;
    std::map<std::string, std::shared_ptr<PageProbe>> pages_;
};

}  // namespace kestrel::testing
