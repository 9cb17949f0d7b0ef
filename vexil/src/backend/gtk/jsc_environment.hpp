#pragma once
#include <vector>

#include "backend/gtk/tuning.hpp"

namespace vexil::gtk {

// JavaScriptCore's settings reach WebKit's processes through the environment only. They are put
// there while the program starts such a process and taken out again, so that programs started
// later (a mail program, a browser, an installer) do not inherit them. A value the user has set
// is left alone. Used on the GTK thread.
class JscEnvironment {
  public:
    // Records which settings the user has not set; call before GTK starts any thread.
    JscEnvironment();

    void put() const;   // before WebKit starts a process
    void take() const;  // once it has

  private:
    std::vector<JscSetting> ours_;
};

}  // namespace vexil::gtk
