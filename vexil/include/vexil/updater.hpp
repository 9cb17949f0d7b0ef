#pragma once
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace vexil {

// Starts a verified installer without waiting for it. The updater's default hands Debian
// packages to the desktop's handler for them; tests put a recorder in its place.
class InstallerLauncher {
  public:
    virtual ~InstallerLauncher() = default;
    virtual std::expected<void, std::string> launch(const std::filesystem::path& installer) = 0;
};

// The desktop's default application for Debian packages, through GIO.
std::shared_ptr<InstallerLauncher> desktop_package_launcher();

}  // namespace vexil
