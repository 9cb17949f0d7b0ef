#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vexil {

// Which page listens to which event under which handler number. Guarded by one mutex that is
// never held while calling out.
class ListenerRegistry {
  public:
    struct Listener {
        std::string event;
        std::string window;
        std::uint64_t handler = 0;
    };

    void add(std::string event, std::string window, std::uint64_t handler);
    void remove(std::string_view event, std::string_view window, std::uint64_t handler);
    void remove_window(std::string_view window);
    std::vector<Listener> listeners_of(std::string_view event) const;

  private:
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_;
};

}  // namespace vexil
