#pragma once
#include <asio/thread_pool.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "listeners.hpp"
#include "vexil/backend.hpp"
#include "vexil/builder.hpp"
#include "vexil/invoke.hpp"
#include "vexil/plugin.hpp"

namespace vexil {

// The application's centre: windows, plug-ins, listeners, the worker pool and the dispatcher.
class Manager : public std::enable_shared_from_this<Manager> {
  public:
    Manager(Context context, std::unique_ptr<Backend> backend,
            std::vector<std::unique_ptr<Plugin>> plugins, SetupHook setup, CommandHandler handler);
    ~Manager();

    const Context& context() const { return *context_; }
    const std::shared_ptr<const Context>& shared_context() const { return context_; }
    Backend& backend() { return *backend_; }
    asio::thread_pool& pool() { return pool_; }
    ListenerRegistry& listeners() { return listeners_; }

    std::expected<void, std::string> initialize_plugins();
    int run();
    // Stops the worker pool and waits for its threads; what was still queued there (timers,
    // detached tasks) is never run and is freed with the manager. Called by the owner before it
    // lets go, so that the manager never ends on one of its own threads.
    void stop_workers();

    bool has_window(std::string_view label) const;
    std::vector<std::string> window_labels() const;
    bool post(LoopTask fn);
    void emit(std::string_view event, const Json& payload);
    void on_window_event(std::string label, std::function<void(const WindowEvent&)> handler);

    // Dispatches one call: plug-in names to their plug-in, everything else to the command table.
    void dispatch(Invoke invoke);

    // Sends to the channel `channel` of the page of window `label`; see AppHandle::channel_sender.
    std::function<void(const Json&)> channel_sender(const std::string& label,
                                                    std::uint64_t channel);

  private:
    void on_ready();
    void on_message(const std::string& label, const std::string& uri, std::string text);
    void on_page_loading(const std::string& label);
    // Delivers one message to the page of window `label`, from any thread; dropped when the window
    // is gone by the time it would arrive.
    void deliver(const std::string& label, Json message);
    void on_window_event_from_backend(const std::string& label, const WindowEvent& event);
    void dispatch_plugin(Invoke& invoke);
    std::string init_script() const;

    std::shared_ptr<const Context> context_;
    std::unique_ptr<Backend> backend_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    SetupHook setup_;
    CommandHandler handler_;
    // Declared after what its unrun work may touch, which is so freed first.
    asio::thread_pool pool_;
    ListenerRegistry listeners_;

    mutable std::mutex windows_mutex_;
    std::vector<std::string> windows_;  // live windows in creation order
    std::multimap<std::string, std::function<void(const WindowEvent&)>> window_handlers_;
};

}  // namespace vexil
