/*
 * Lets pages subscribe to events and raise them. Each command reads its arguments first; a bad
 * argument becomes the call's rejection, and success resolves it with null. Subscriptions go into
 * the manager's listener registry under the calling window's label, while an emit goes out through
 * the application handle.
 */
#include <fmt/format.h>

#include "core/app_access.hpp"
#include "core/manager.hpp"
#include "core/modules/modules.hpp"
#include "vexil/args.hpp"

namespace vexil {
namespace {

// plugin:event|listen, unlisten, emit and emit_to. Every emit reaches every listener of its
// name in every page.
class EventModule final : public Plugin {
  public:
    std::string name() const override { return "event"; }

    bool handle(Invoke& call) override {
        if (call.cmd == "listen") return answer(call, listen(call));
        if (call.cmd == "unlisten") return answer(call, unlisten(call));
        if (call.cmd == "emit") return answer(call, emit(call, "event"));
        // Its target is not read: every emit reaches every listener, and the pages were built
        // against that (each listens under its own event names, not its own window).
        if (call.cmd == "emit_to") return answer(call, emit(call, "event"));
        return false;
    }

  private:
    // Returns true for failures too: the command was recognised and has been answered, so the
    // dispatcher must not reject it again as not found.
    static bool answer(Invoke& call, std::expected<void, std::string> result) {
        if (result)
            call.responder.resolve(nullptr);
        else
            call.responder.reject(result.error());
        return true;
    }

    static std::expected<void, std::string> listen(Invoke& call) {
        const std::string full = "plugin:event|listen";
        auto event = read_arg<std::string>(call, full, "event");
        if (!event) return std::unexpected(event.error());
        auto handler = read_arg<std::uint64_t>(call, full, "handler");
        if (!handler) return std::unexpected(handler.error());
        // The manager can be gone by now; nothing is registered then, and the call still resolves.
        if (const auto manager = AppAccess::manager(call.app))
            manager->listeners().add(*event, call.window, *handler);
        return {};
    }

    static std::expected<void, std::string> unlisten(Invoke& call) {
        const std::string full = "plugin:event|unlisten";
        auto event = read_arg<std::string>(call, full, "event");
        if (!event) return std::unexpected(event.error());
        auto id = read_arg<std::uint64_t>(call, full, "eventId");
        if (!id) return std::unexpected(id.error());
        // The registry compares eventId with the stored handler, so it must be the number given to
        // listen. The window is taken from the call, so a page cannot remove another window's
        // listeners.
        if (const auto manager = AppAccess::manager(call.app))
            manager->listeners().remove(*event, call.window, *id);
        return {};
    }

    static std::expected<void, std::string> emit(Invoke& call, std::string_view) {
        // Shared by emit and emit_to, so the name handed to read_arg is built from the command,
        // such as "plugin:event|emit_to".
        const std::string full = "plugin:event|" + call.cmd;
        auto event = read_arg<std::string>(call, full, "event");
        if (!event) return std::unexpected(event.error());
        const auto* args = std::get_if<Json>(&call.body);
        // A missing payload is sent to the listeners as null, not refused.
        Json payload = nullptr;
        if (args && args->is_object()) {
            if (auto it = args->find("payload"); it != args->end()) payload = *it;
        }
        call.app.emit(*event, payload);
        return {};
    }
};

}  // namespace

std::unique_ptr<Plugin> make_event_module() { return std::make_unique<EventModule>(); }

}  // namespace vexil
