/*
 * Passes the answer to a call on to its sink. Resolving, rejecting and dropping a responder all go
 * through one State, whose flag lets the first answer out and ignores later ones. A call that
 * nobody answered is rejected when its responder is destroyed or overwritten.
 */
#include <atomic>

#include "vexil/invoke.hpp"

namespace vexil {

struct Responder::State {
    Sink sink;
    std::atomic<bool> answered{false};

    void answer(bool ok, Json value) {
        // The exchange tests and sets in one step, so two threads cannot both reach the sink.
        if (answered.exchange(true)) return;
        sink(ok, std::move(value));
    }
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) {
    state_->sink = std::move(sink);
}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        if (state_ && !state_->answered)
            state_->answer(false, "the call was dropped without an answer");
        state_ = std::move(other.state_);
    }
    return *this;
}

Responder::~Responder() {
    if (state_ && !state_->answered)
        state_->answer(false, "the call was dropped without an answer");
}

void Responder::resolve(Json value) {
    if (state_) state_->answer(true, std::move(value));
}

void Responder::reject(Json error) {
    if (state_) state_->answer(false, std::move(error));
}

bool Responder::answered() const { return state_ && state_->answered; }

}  // namespace vexil
