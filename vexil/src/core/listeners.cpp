/*
 * Keeps one flat list of event, window and handler entries that is scanned linearly, each method
 * holding the mutex for its whole body. Lookups return copies, so a caller can deliver to them
 * without the lock.
 */
#include "listeners.hpp"

#include <algorithm>

namespace vexil {

void ListenerRegistry::add(std::string event, std::string window, std::uint64_t handler) {
    const std::lock_guard lock(mutex_);
    listeners_.push_back({std::move(event), std::move(window), handler});
}

void ListenerRegistry::remove(std::string_view event, std::string_view window,
                              std::uint64_t handler) {
    const std::lock_guard lock(mutex_);
    // Removes every equal entry, so one call undoes repeated adds of the same three values; no
    // match changes nothing.
    std::erase_if(listeners_, [&](const Listener& l) {
        return l.event == event && l.window == window && l.handler == handler;
    });
}

void ListenerRegistry::remove_window(std::string_view window) {
    const std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const Listener& l) { return l.window == window; });
}

std::vector<ListenerRegistry::Listener> ListenerRegistry::listeners_of(
    std::string_view event) const {
    const std::lock_guard lock(mutex_);
    std::vector<Listener> found;
    std::ranges::copy_if(listeners_, std::back_inserter(found),
                         [&](const Listener& l) { return l.event == event; });
    return found;
}

}  // namespace vexil
