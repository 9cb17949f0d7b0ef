#pragma once
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vexil/assets.hpp"
#include "vexil/config.hpp"
#include "vexil/json.hpp"
#include "vexil/loop_task.hpp"
#include "vexil/window.hpp"

namespace vexil {

// What a backend reports to the shell's core. Every callback runs on the event-loop thread.
struct BackendEvents {
    // A page posted one text through window.vexilIpc.post; `uri` is the page's address.
    std::function<void(const std::string& label, const std::string& uri, std::string text)> message;
    // A page began loading a new document: what it registered before is gone.
    std::function<void(const std::string& label)> page_loading;
    // A request to the shell's own scheme.
    std::function<AssetResponse(std::string_view uri)> asset_request;
    std::function<void(const std::string& label, const WindowEvent&)> window_event;
};

// What a backend can tell of one window at run time; sizes and positions in device pixels.
struct WindowState {
    std::string title;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool focused = false;
    bool always_on_top = false;
    PhysicalSize inner_size;
    PhysicalSize outer_size;
    PhysicalPosition inner_position;
    PhysicalPosition outer_position;
    double scale_factor = 1.0;
};

// Windows, web views and the event loop. The gtk backend is the real one; the headless backend
// keeps windows as records for tests. Everything but post() is called on the event-loop thread.
class Backend {
  public:
    virtual ~Backend() = default;

    virtual void set_events(BackendEvents events) = 0;

    // Runs the event loop on the calling thread: `ready` once before anything else, then events
    // until quit(). Returns the exit code given to quit(). Work still queued then is dropped
    // unrun.
    virtual int run(LoopTask ready) = 0;
    virtual void quit(int code) = 0;

    // From any thread; false, with `fn` dropped unrun, when the loop no longer takes messages.
    virtual bool post(LoopTask fn) = 0;

    // Creates a window with its web view, which loads `config.url` from the shell's scheme with
    // `init_script` run at document start in every page.
    virtual std::expected<void, std::string> create_window(const WindowConfig& config,
                                                           const std::string& init_script) = 0;
    // Hands one protocol message to the page of window `label` (its window.vexilIpc.deliver).
    virtual void deliver(const std::string& label, const Json& message) = 0;
    virtual void apply(const std::string& label, const WindowOp& op) = 0;
    virtual std::optional<MonitorInfo> current_monitor(const std::string& label) = 0;
    // None when the window is gone or the backend cannot tell.
    virtual std::optional<WindowState> window_state(const std::string& label) {
        (void)label;
        return std::nullopt;
    }

    // The icon of every window that has none of its own; before run().
    virtual void set_default_icon(const Icon& icon) { (void)icon; }

    // The origin of the pages, for example "vexil://localhost".
    virtual std::string origin() const = 0;
};

}  // namespace vexil
