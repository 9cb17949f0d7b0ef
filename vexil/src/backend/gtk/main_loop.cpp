#include "backend/gtk/main_loop.hpp"

#include <glib-unix.h>

#include <array>
#include <csignal>
#include <memory>
#include <utility>
#include <vector>

#include "backend/gtk/gtk_thread.hpp"

namespace vexil::gtk {

struct MainLoop::Task {
    MainLoop* loop;
    guint id = 0;
    LoopTask fn;
};

namespace {

struct StopSignal {
    MainLoop* loop;
    int number;
};

// A request to stop ends the loop as the last window closing does, so that everything is torn
// down in order; the code says which signal it was, as a shell reports a process it killed.
gboolean on_stop_signal(gpointer data) {
    const auto& stop = *static_cast<const StopSignal*>(data);
    stop.loop->quit(128 + stop.number);
    return G_SOURCE_CONTINUE;
}

}  // namespace

MainLoop::MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

MainLoop::~MainLoop() {
    drop_pending();
    g_main_loop_unref(loop_);
}

bool MainLoop::post(LoopTask fn) {
    auto task = std::make_unique<Task>(Task{this, 0, std::move(fn)});
    const std::scoped_lock lock(mutex_);
    if (!accepting_) return false;
    Task* const raw = task.release();  // freed by destroy(), whether it runs or is dropped
    raw->id = g_idle_add_full(G_PRIORITY_DEFAULT, &MainLoop::dispatch, raw, &MainLoop::destroy);
    pending_.insert(raw->id);
    return true;
}

gboolean MainLoop::dispatch(gpointer data) {
    VEXIL_ASSERT_GTK_THREAD();
    auto* const task = static_cast<Task*>(data);
    {
        const std::scoped_lock lock(task->loop->mutex_);
        task->loop->pending_.erase(task->id);
    }
    if (task->fn) task->fn();
    return G_SOURCE_REMOVE;
}

void MainLoop::destroy(gpointer data) {
    const std::unique_ptr<Task> owned(static_cast<Task*>(data));
}

int MainLoop::run(LoopTask ready) {
    VEXIL_ASSERT_GTK_THREAD();
    std::array stops{StopSignal{this, SIGTERM}, StopSignal{this, SIGINT}};
    std::vector<guint> watches;
    for (auto& stop : stops)
        watches.push_back(g_unix_signal_add(stop.number, on_stop_signal, &stop));
    if (!exit_code_ && post(std::move(ready))) g_main_loop_run(loop_);
    for (const guint watch : watches) g_source_remove(watch);
    {
        const std::scoped_lock lock(mutex_);
        accepting_ = false;
    }
    drop_pending();
    return exit_code_.value_or(0);
}

void MainLoop::quit(int code) {
    VEXIL_ASSERT_GTK_THREAD();
    {
        const std::scoped_lock lock(mutex_);
        accepting_ = false;
    }
    if (!exit_code_) exit_code_ = code;
    g_main_loop_quit(loop_);
}

// Work that was queued but never ran is freed now rather than left attached to the default
// context, where it could run against a backend that no longer exists.
void MainLoop::drop_pending() {
    std::vector<guint> ids;
    {
        const std::scoped_lock lock(mutex_);
        accepting_ = false;
        ids.assign(pending_.begin(), pending_.end());
        pending_.clear();
    }
    for (const guint id : ids) g_source_remove(id);
}

}  // namespace vexil::gtk
