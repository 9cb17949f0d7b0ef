#pragma once
#include <vector>

#include "backend/gtk/tuning.hpp"

namespace vexil::gtk {

// Some of WebKit's settings (JavaScriptCore's, its allocator's, its renderer's) reach its
// processes through the environment only. They are put there while the program starts such a
// process and taken out again, so that programs started later (a mail program, a browser, an
// installer) do not inherit them. A value the user has set is left alone. The program reads the
// renderer's and the memory monitor's itself, after the first put(); its own allocator is chosen
// while WebKit's libraries load, so `Malloc` reaches the program's process only if its entry set
// it before loading them. Used on the GTK thread.
class ProcessEnvironment {
  public:
    // Records which settings the user has not set; call before GTK starts any thread.
    ProcessEnvironment();

    void put() const;   // before WebKit starts a process
    void take() const;  // once it has

  private:
    std::vector<ProcessSetting> ours_;
};

}  // namespace vexil::gtk
