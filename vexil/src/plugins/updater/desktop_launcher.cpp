/*
 * Hands a finished installer file to the application that the desktop has set for Debian packages.
 * The lookup goes by MIME type through GIO, and a missing handler or a failed start comes back as
 * error text. A successful result means that the handler was started, not that anything was
 * installed.
 */
#include <fmt/format.h>
#include <gio/gio.h>

#include <memory>

#include "gobject_ptr.hpp"
#include "vexil/updater.hpp"

namespace vexil {
namespace {

constexpr const char* kDebianPackage = "application/vnd.debian.binary-package";

class DesktopPackageLauncher final : public InstallerLauncher {
  public:
    std::expected<void, std::string> launch(const std::filesystem::path& installer) override {
        const GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(kDebianPackage, FALSE));
        if (!app) {
            return std::unexpected(fmt::format(
                "No application is set up to open Debian packages ({})", kDebianPackage));
        }
        const GObjectPtr<GFile> file(g_file_new_for_path(installer.c_str()));
        // GIO takes a list of files; this one-node list on the stack borrows `file`, so there is
        // no list to free.
        GList files{file.get(), nullptr, nullptr};
        GError* error = nullptr;
        // Starts the handler and returns at once; it goes on after this program ends.
        if (!g_app_info_launch(app.get(), &files, nullptr, &error)) {
            // The text copies the message out of `error`, so it has to be built before
            // g_clear_error frees it.
            std::string text =
                fmt::format("{} could not be started: {}", g_app_info_get_name(app.get()),
                            error ? error->message : "unknown error");
            g_clear_error(&error);
            return std::unexpected(std::move(text));
        }
        return {};
    }
};

}  // namespace

std::shared_ptr<InstallerLauncher> desktop_package_launcher() {
    return std::make_shared<DesktopPackageLauncher>();
}

}  // namespace vexil
