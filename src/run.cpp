/*
 * Supplies the parts of a real start and hands them to run_with: a GTK backend, the dialog
 * service, the window watcher as setup hook and the single-instance settings. The failure reporter
 * is installed first and stays in place until run_with has returned.
 */
#include <vexil/environment.hpp>
#include <vexil/failure.hpp>
#include <vexil/gtk.hpp>

#include "config/identity.hpp"
#include "hooks/main_window_watcher.hpp"
#include "startup.hpp"

namespace kestrel {

int run(const ContextBuilder& build) {
    // Started from the desktop's menu, nobody reads standard error: a failed start is shown too.
    const vexil::FailureReporterScope reporting(vexil::gtk::failure_reporter({
        .title = std::string(config::kProductName),
        .program_name = std::string(config::kProgramName),
        .window_class = std::string(config::kProgramName),
    }));
    return run_with(StartupParts{
        .build_context = build,
        .make_backend =
            [] {
                // Runs only when run_with calls it, after the instance claim, because the
                // `webview` folder lies inside the data folder that is being claimed.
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
