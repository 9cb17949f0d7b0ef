#include <vexil/environment.hpp>
#include <vexil/gtk.hpp>

#include "config/identity.hpp"
#include "hooks/main_window_watcher.hpp"
#include "startup.hpp"

namespace kestrel {

int run(const ContextBuilder& build) {
    return run_with(StartupParts{
        .build_context = build,
        .make_backend =
            [] {
                return vexil::gtk::make_backend(vexil::gtk::Options{
                    .program_name = std::string(config::kProgramName),
                    .window_class = std::string(config::kProgramName),
                    .data_dir = vexil::app_data_dir(config::kIdentifier) / "webview",
                    .automation = vexil::automation_requested(),
                });
            },
        .setup = install_main_window_watcher,
        .dialogs = vexil::gtk::make_dialog_service(),
        .single_instance =
            SingleInstance{
                .dir = vexil::app_data_dir(config::kIdentifier),
                .window = "main",
            },
    });
}

}  // namespace kestrel
