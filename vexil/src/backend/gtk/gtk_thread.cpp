#include "backend/gtk/gtk_thread.hpp"

#include <atomic>
#include <thread>

namespace vexil::gtk {
namespace {
std::atomic<std::thread::id> gtk_thread_id{};
}

void record_gtk_thread() { gtk_thread_id.store(std::this_thread::get_id()); }

bool on_gtk_thread() { return gtk_thread_id.load() == std::this_thread::get_id(); }

bool gtk_thread_recorded() { return gtk_thread_id.load() != std::thread::id{}; }

}  // namespace vexil::gtk
