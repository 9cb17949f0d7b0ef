#include "backend/gtk/ipc_script.hpp"

#include "vexil/json.hpp"

namespace vexil::gtk {

std::string ipc_script(const std::string& label, const std::string& init_script) {
    // The handler is captured before any page script runs, so replacing window.webkit later
    // cannot redirect post(). `label` and `post` are read-only and the property itself cannot be
    // redefined; the object stays extensible because the bridge adds `deliver` to it.
    std::string script = R"js((() => {
  const handler = window.webkit.messageHandlers.)js";
    script += kMessageHandler;
    script += R"js(;
  const postMessage = handler.postMessage.bind(handler);
  const ipc = {};
  Object.defineProperties(ipc, {
    label: { value: )js";
    script += Json(label).dump(-1, ' ', false, Json::error_handler_t::replace);
    script += R"js(, enumerable: true },
    post: { value: (text) => postMessage(String(text)), enumerable: true },
  });
  Object.defineProperty(window, 'vexilIpc', { value: ipc, enumerable: true });
})();
)js";
    script += init_script;
    return script;
}

}  // namespace vexil::gtk
