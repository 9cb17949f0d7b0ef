#pragma once
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace kestrel {

// Runs `body` on a new thread with the given name and stack size and waits for it. Fails with
// the system's text when the thread cannot be created.
std::expected<void, std::string> run_on_thread(const std::string& name, std::size_t stack_size,
                                               std::function<void()> body);

}  // namespace kestrel
