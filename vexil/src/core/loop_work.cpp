#include "loop_work.hpp"

#include <utility>

#include "app_access.hpp"
#include "manager.hpp"

namespace vexil {
namespace {

// A call on its way to the event loop; rejected if it is dropped before its work has run.
struct PendingAnswer {
    Responder responder;
    AnsweringWork work;

    PendingAnswer(Responder r, AnsweringWork w) : responder(std::move(r)), work(std::move(w)) {}
    PendingAnswer(PendingAnswer&&) noexcept = default;
    PendingAnswer& operator=(PendingAnswer&&) = delete;
    // Does nothing once the responder has answered or moved on into the work.
    ~PendingAnswer() { responder.reject(std::string(kSendFailed)); }
};

}  // namespace

std::expected<void, std::string> post_for_window(const AppHandle& app, std::string label,
                                                 WindowWork work) {
    const bool handed =
        app.post_to_main([app, label = std::move(label), work = std::move(work)]() mutable {
            const auto manager = AppAccess::manager(app);
            work(manager && manager->has_window(label) ? &manager->backend() : nullptr, label);
        });
    if (!handed) return std::unexpected(std::string(kSendFailed));
    return {};
}

void answer_for_window(const AppHandle& app, std::string label, Responder responder,
                       AnsweringWork work) {
    PendingAnswer pending(std::move(responder), std::move(work));
    (void)post_for_window(
        app, std::move(label),
        [pending = std::move(pending)](Backend* backend, const std::string& label) mutable {
            pending.work(backend, label, std::move(pending.responder));
        });
}

}  // namespace vexil
