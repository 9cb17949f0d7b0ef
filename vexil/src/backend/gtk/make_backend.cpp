#include "backend/gtk/gtk_backend.hpp"
#include "backend/gtk/gtk_start.hpp"
#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/process_environment.hpp"
#include "backend/gtk/web_context.hpp"
#include "vexil/gtk.hpp"

namespace vexil::gtk {

std::expected<std::unique_ptr<Backend>, std::string> make_backend(Options options) {
    // Before GTK starts any thread of its own and before WebKit starts its processes; a value
    // the user has set is kept.
    const ProcessEnvironment environment;
    environment.put();
    if (auto started = start_gtk(options.program_name, options.window_class); !started) {
        return std::unexpected(std::move(started.error()));
    }
    record_gtk_thread();
    auto context = make_web_context(options.data_dir, options.automation);
    if (!context) return std::unexpected(std::move(context.error()));
    return std::make_unique<GtkBackend>(std::move(*context), options.automation,
                                        std::move(environment), options.crash_limit);
}

}  // namespace vexil::gtk
