/*
 * Answers a page's window commands by name. WindowModule::handle tries the three direct operations
 * first, then the label list, the table of creation-time settings, the table of live state and
 * last the monitor query. Operations and settings are answered before handle returns. State and
 * monitor queries go through on_loop, which gives the responder away together with the function
 * that will use it. Each path that takes a command answers it with a value or an error.
 */
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "core/loop_work.hpp"
#include "core/modules/modules.hpp"

namespace vexil {
namespace {

Json to_json(PhysicalSize size) { return {{"width", size.width}, {"height", size.height}}; }
Json to_json(PhysicalPosition position) { return {{"x", position.x}, {"y", position.y}}; }

// A window without a monitor gives JSON null, which reaches the page as a successful answer and
// not as an error.
Json to_json(const std::optional<MonitorInfo>& monitor) {
    if (!monitor) return nullptr;
    return {{"name", monitor->name},
            {"position", to_json(monitor->position)},
            {"size", to_json(monitor->size)},
            {"scaleFactor", monitor->scale_factor}};
}

using StateReader = Json (*)(const WindowState&);

// What the backend knows of a window while it runs.
const std::map<std::string, StateReader, std::less<>>& state_readers() {
    // Built once, on first use. The keys are the command names a page sends, and std::less<>
    // permits lookups by other string types without building a std::string first.
    static const std::map<std::string, StateReader, std::less<>> readers = {
        {"title", [](const WindowState& s) -> Json { return s.title; }},
        {"is_visible", [](const WindowState& s) -> Json { return s.visible; }},
        {"is_minimized", [](const WindowState& s) -> Json { return s.minimized; }},
        {"is_maximized", [](const WindowState& s) -> Json { return s.maximized; }},
        {"is_fullscreen", [](const WindowState& s) -> Json { return s.fullscreen; }},
        {"is_focused", [](const WindowState& s) -> Json { return s.focused; }},
        {"is_always_on_top", [](const WindowState& s) -> Json { return s.always_on_top; }},
        {"inner_size", [](const WindowState& s) { return to_json(s.inner_size); }},
        {"outer_size", [](const WindowState& s) { return to_json(s.outer_size); }},
        {"inner_position", [](const WindowState& s) { return to_json(s.inner_position); }},
        {"outer_position", [](const WindowState& s) { return to_json(s.outer_position); }},
        {"scale_factor", [](const WindowState& s) -> Json { return s.scale_factor; }},
    };
    return readers;
}

using ConfigReader = bool (*)(const WindowConfig&);

// Fixed when the window is created: no operation of the shell changes these.
const std::map<std::string, ConfigReader, std::less<>>& config_readers() {
    // These lambdas capture nothing, so each converts to a plain function pointer. No key here is
    // also in state_readers, so the order in which handle searches the two tables does not matter.
    static const std::map<std::string, ConfigReader, std::less<>> readers = {
        {"is_decorated", [](const WindowConfig& c) { return c.decorations; }},
        {"is_resizable", [](const WindowConfig& c) { return c.resizable; }},
        {"is_maximizable", [](const WindowConfig& c) { return c.maximizable; }},
        {"is_minimizable", [](const WindowConfig& c) { return c.minimizable; }},
        {"is_closable", [](const WindowConfig& c) { return c.closable; }},
    };
    return readers;
}

// plugin:window|...: every command acts on, or reads, the calling page's own window. The page
// bridge names that window by its label; the shell takes the label from the call itself, so a
// page can never steer another window through this module.
class WindowModule final : public Plugin {
  public:
    std::string name() const override { return "window"; }

    // Returns true once a command is taken, even if it ends in a rejection. False means the name
    // is unknown, and the responder has not been touched by then.
    bool handle(Invoke& call) override {
        if (call.cmd == "hide") return send(call, op::Hide{});
        if (call.cmd == "show") return send(call, op::Show{});
        if (call.cmd == "start_dragging") return send(call, op::StartDragging{});
        if (call.cmd == "get_all_windows") {
            call.responder.resolve(call.app.window_labels());
            return true;
        }
        if (const auto reader = config_readers().find(call.cmd); reader != config_readers().end()) {
            return read_config(call, reader->second);
        }
        if (const auto reader = state_readers().find(call.cmd); reader != state_readers().end()) {
            // The pointer is copied out so that the lambda holds nothing from this call's frame,
            // which may be gone when the query runs.
            const StateReader read = reader->second;
            return on_loop(call, [read](Backend& backend, const std::string& label) {
                const auto state = backend.window_state(label);
                // A window without state gives an empty optional, which on_loop turns into a
                // rejection.
                return state ? std::optional<Json>(read(*state)) : std::nullopt;
            });
        }
        if (call.cmd == "current_monitor") {
            return on_loop(call, [](Backend& backend, const std::string& label) {
                // Wrapped so that null still counts as an answer: the optional is engaged and
                // holds JSON null, so on_loop resolves with it.
                return std::optional<Json>(to_json(backend.current_monitor(label)));
            });
        }
        return false;
    }

  private:
    static bool send(Invoke& call, WindowOp op) {
        // An operation has no result to report, so success answers null; a failure passes on the
        // error of send_op unchanged.
        if (auto sent = WindowHandle(call.app, call.window).send_op(std::move(op)); sent) {
            call.responder.resolve(nullptr);
        } else {
            call.responder.reject(sent.error());
        }
        return true;
    }

    static bool read_config(Invoke& call, ConfigReader read) {
        const auto& windows = call.app.context().config.windows;
        const auto found = std::ranges::find(windows, call.window, &WindowConfig::label);
        // The label must be in the configuration and find_window must find the window too. The
        // configuration entry alone is not enough, as it does not depend on whether the window
        // exists at the moment.
        if (found == windows.end() || !call.app.find_window(call.window)) {
            call.responder.reject(not_found(call.window));
        } else {
            call.responder.resolve(read(*found));
        }
        return true;
    }

    // Backend queries belong to the event-loop thread; the answer is sent from there, so no
    // thread waits for it. `query` answers nothing when the window cannot be read.
    template <class Query>
    static bool on_loop(Invoke& call, Query query) {
        // The responder is moved out of the call, so nothing may answer through call after this.
        // The lambda gets label and responder as parameters and copies only the query, so it does
        // not refer back to call.
        answer_for_window(call.app, call.window, std::move(call.responder),
                          [query](Backend* backend, const std::string& label, Responder responder) {
                              // Without a backend the query is skipped, and the page gets the same
                              // error as for a window that cannot be read.
                              auto answer =
                                  backend != nullptr ? query(*backend, label) : std::nullopt;
                              if (answer)
                                  responder.resolve(std::move(*answer));
                              else
                                  responder.reject(not_found(label));
                          });
        return true;
    }

    static std::string not_found(std::string_view label) {
        return fmt::format("window `{}` cannot be read", label);
    }
};

}  // namespace

std::unique_ptr<Plugin> make_window_module() { return std::make_unique<WindowModule>(); }

}  // namespace vexil
