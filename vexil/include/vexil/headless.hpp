#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vexil/backend.hpp"
#include "vexil/json.hpp"

namespace vexil {

// An in-process backend for tests: windows are records, every operation is logged, and a page
// is a C++ callback that receives what native code delivers to it.
class HeadlessBackend final : public Backend {
  public:
    struct Window {
        WindowConfig config;
        bool visible = false;
        bool minimized = false;
        bool always_on_top = false;
        LogicalSize size;
        std::optional<LogicalPosition> position;
        std::optional<MonitorInfo> monitor;
        std::string init_script;
    };
    using Page = std::function<void(const Json& message)>;

    HeadlessBackend();
    ~HeadlessBackend() override;

    // Test controls; all thread-safe.
    void attach_page(const std::string& label, Page page);
    // A page posts one text, as window.vexilIpc.post would; `uri` defaults to the page's own.
    void page_post(const std::string& label, std::string text, std::optional<std::string> uri = {});
    // The page starts loading a new document, as on a reload.
    void reload(const std::string& label);
    void destroy_window(const std::string& label);  // as the user closing it
    void report(const std::string& label, const WindowEvent& event);
    void fail_create(const std::string& label, std::string error);
    void set_monitor(const std::string& label, std::optional<MonitorInfo> monitor);
    void refuse_messages();                // the loop stops taking messages, as after its end
    void swallow_posts();                  // the loop takes messages but never carries them out
    std::vector<std::string> ops() const;  // "label: op" in the order carried out
    std::optional<Window> window(const std::string& label) const;
    std::vector<std::string> labels() const;
    bool running() const;

    // Backend
    void set_events(BackendEvents events) override;
    int run(LoopTask ready) override;
    void quit(int code) override;
    bool post(LoopTask fn) override;
    std::expected<void, std::string> create_window(const WindowConfig& config,
                                                   const std::string& init_script) override;
    void deliver(const std::string& label, const Json& message) override;
    void apply(const std::string& label, const WindowOp& op) override;
    std::optional<MonitorInfo> current_monitor(const std::string& label) override;
    std::optional<WindowState> window_state(const std::string& label) override;
    std::string origin() const override { return "vexil://localhost"; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<LoopTask> queue_;
    bool accepting_ = true;
    bool running_ = false;
    bool swallow_ = false;
    std::optional<int> exit_code_;
    BackendEvents events_;
    std::map<std::string, Window> windows_;
    std::vector<std::string> order_;
    std::map<std::string, Page> pages_;
    std::map<std::string, std::string> create_failures_;
    std::vector<std::string> ops_;
};

}  // namespace vexil
