#include "plugins/scripts/page_scripts.hpp"
#include "vexil/plugins.hpp"

namespace vexil {
namespace {

// Its page script takes over clicks on outward links and calls `open_url`. The program's
// permission set grants that command to no window, so the shell refuses every such call before
// it arrives here: the plug-in itself carries out nothing.
class OpenerPlugin final : public Plugin {
  public:
    std::string name() const override { return "opener"; }
    std::string init_script() const override {
        return std::string(page_scripts::link_opener());
    }
};

}  // namespace

std::unique_ptr<Plugin> plugins::opener() { return std::make_unique<OpenerPlugin>(); }

}  // namespace vexil
