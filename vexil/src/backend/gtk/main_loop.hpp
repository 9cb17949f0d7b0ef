#pragma once
#include <glib.h>

#include <mutex>
#include <optional>
#include <set>

#include "vexil/loop_task.hpp"

namespace vexil::gtk {

// The GLib main loop of the GTK thread and the one way other threads reach it.
class MainLoop {
  public:
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // From any thread: queues `fn` for the loop; false once quit() has been called.
    bool post(LoopTask fn);

    // Runs `ready` from the loop, then the loop until quit(); returns quit()'s code. SIGTERM and
    // SIGINT end the loop too, with 128 + the signal's number.
    int run(LoopTask ready);
    void quit(int code);

  private:
    struct Task;
    static gboolean dispatch(gpointer data);
    static void destroy(gpointer data);
    void drop_pending();

    GMainLoop* loop_;
    std::mutex mutex_;
    bool accepting_ = true;
    std::set<guint> pending_;  // sources queued and not yet run
    std::optional<int> exit_code_;
};

}  // namespace vexil::gtk
