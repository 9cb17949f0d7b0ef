#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "vexil/app.hpp"
#include "vexil/json.hpp"

namespace vexil {

using Bytes = std::vector<std::uint8_t>;
// A call's arguments: a JSON value, or a raw byte body.
using InvokeBody = std::variant<Json, Bytes>;

// Answers one call exactly once. Thread-safe; the first answer wins and later ones are ignored.
// A responder dropped without an answer rejects the call, so no page waits forever.
class Responder {
  public:
    using Sink = std::function<void(bool ok, Json value)>;
    Responder() = default;
    explicit Responder(Sink sink);
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void resolve(Json value);
    void reject(Json error);
    bool answered() const;
    explicit operator bool() const { return static_cast<bool>(state_); }

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// One command call as the shell delivers it.
struct Invoke {
    std::string cmd;
    InvokeBody body;
    std::string window;  // the calling page's window label
    std::string url;     // the calling page's address
    AppHandle app;
    Responder responder;
};

// The application's command table: takes the call (and answers it, now or later) and returns
// true, or leaves it untouched and returns false so that the shell answers "Command {} not found".
using CommandHandler = std::function<bool(Invoke&)>;

}  // namespace vexil
