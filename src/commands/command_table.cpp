/*
 * Turns an incoming call into one of the application's commands. The name is looked up in a single
 * table; the entry found either answers on the calling thread or is posted to the worker pool,
 * where the body's result becomes a null answer or a rejection. After a true return the call may
 * have been moved away, so the caller must not use it again.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <asio/post.hpp>

#include "commands/greet.hpp"
#include "commands/timer_openers.hpp"
#include "commands/timer_relay.hpp"
#include "commands/window_commands.hpp"

namespace kestrel {

bool CommandTable::handle(vexil::Invoke& call) const {
    // Names match byte for byte: no case folding, trimming or prefixes.
    const auto it = std::ranges::find(commands_, std::string_view(call.cmd), &Command::name);
    if (it == commands_.end()) return false;
    // A filled `sync` wins; an entry without it must have `async` set, since calling an empty
    // std::function throws.
    if (it->sync) {
        it->sync(call);
        return true;
    }
    // The whole call moves onto the pool; the answer comes from there.
    const auto executor = call.app.executor();
    // `call` is moved from here on, so the executor had to be taken first; `body` is a copy, which
    // leaves the table's entry ready for the next call.
    asio::post(executor, [call = std::move(call), body = it->async]() mutable {
        auto result = body(call);
        if (result)
            call.responder.resolve(nullptr);
        else
            call.responder.reject(std::move(result.error()));
    });
    return true;
}

const CommandTable& app_commands() {
    // Built once, on first use, and only read after that, so lookups from several threads need no
    // lock.
    static const CommandTable table({
        Command{"greet", greet, {}},
        Command{"open_pomodoro_window", {}, open_pomodoro_window},
        Command{"minimize_window", {}, minimize_window},
        Command{"set_always_on_top", {}, set_always_on_top},
        Command{"start_dragging", {}, start_dragging},
        Command{"close_window", {}, close_window},
        Command{"minimize_pomodoro_window", {}, minimize_pomodoro_window},
        Command{"restore_pomodoro_window", {}, restore_pomodoro_window},
        Command{"open_pomodoro_window_with_task", {}, open_pomodoro_window_with_task},
        Command{"open_pure_countdown_window", {}, open_pure_countdown_window},
        Command{"open_simple_timer_window", {}, open_simple_timer_window},
        Command{"open_auto_timer_window", {}, open_auto_timer_window},
        Command{"send_time_update", {}, send_time_update},
        Command{"send_time_complete", {}, send_time_complete},
        Command{"send_task_update", {}, send_task_update},
        Command{"toggle_pomodoro_timer", {}, toggle_pomodoro_timer},
        Command{"open_draggable_pomodoro_window", {}, open_draggable_pomodoro_window},
    });
    return table;
}

bool command_handler(vexil::Invoke& call) { return app_commands().handle(call); }

}  // namespace kestrel
