#pragma once
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "gobject_ptr.hpp"
#include "vexil/json.hpp"

namespace vexil::gtk {

// The name of the script message handler that window.vexilIpc.post talks to.
inline constexpr const char* kMessageHandler = "vexil";

// A content manager that runs, at document start in every page of the window `label`, the
// page's IPC client (window.vexilIpc, which the page cannot replace), then `init_script`.
GObjectPtr<WebKitUserContentManager> page_content(const std::string& label,
                                                  const std::string& init_script);

// Protocol messages waiting for one page, handed over together as one script.
class Outbox {
  public:
    void add(const Json& message);
    // The script that hands the queued messages to the page's IPC client, in order; the queue
    // is empty afterwards. None when nothing was queued.
    std::optional<std::string> take_script();

  private:
    std::string batch_;  // the messages' JSON texts, comma-separated
};

}  // namespace vexil::gtk
