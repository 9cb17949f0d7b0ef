#pragma once
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "vexil/app.hpp"
#include "vexil/backend.hpp"
#include "vexil/invoke.hpp"

namespace vexil {

// What a caller is told when its work cannot be handed to the event loop.
inline constexpr std::string_view kSendFailed =
    "runtime error: failed to send message to the webview";

// Work for one window, run on the event loop. A window may close between the post and the run,
// so the work gets the backend only while its window is still there, and none afterwards.
using WindowWork = std::move_only_function<void(Backend* backend, const std::string& label)>;

// Hands `work` for window `label` to the event loop. Fails with kSendFailed when the loop no
// longer takes messages (or the application is gone); `work` is then dropped unrun.
std::expected<void, std::string> post_for_window(const AppHandle& app, std::string label,
                                                 WindowWork work);

// Work that answers a call from the event loop, then or later (it may keep the responder).
using AnsweringWork =
    std::move_only_function<void(Backend* backend, const std::string& label, Responder responder)>;

// Answers a call from the event loop through `work`, run as post_for_window runs it. A call
// whose work never runs, because the loop took no more messages or ended first, is rejected
// with kSendFailed.
void answer_for_window(const AppHandle& app, std::string label, Responder responder,
                       AnsweringWork work);

}  // namespace vexil
