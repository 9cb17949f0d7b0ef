#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

#include "plugins/updater/check.hpp"
#include "vexil/json.hpp"
#include "vexil/updater.hpp"

namespace vexil::updater {

// Receives the download events: {"event":"Started","data":{"contentLength":N|null}},
// {"event":"Progress","data":{"chunkLength":N}} per chunk, {"event":"Finished"}.
using DownloadEvents = std::function<void(const Json& event)>;

inline constexpr std::string_view kNoPackageName =
    "The program's own package name is not set, so no update package can be accepted";

// The folder the downloads' private folders go into: the configured one, else the system's
// temporary folder.
std::filesystem::path download_root(const UpdaterConfig& config, std::error_code& ec);

// Downloads the update's package into a new private folder in the temporary folder, verifies
// its signature against the configured key from the file as written (a signature by another
// key is refused before the download), unpacks a zip archive, checks that the installer is a
// Debian package of this program, for this machine, at the offered version (see
// package_identity.hpp), and hands it to `launcher`. On success only
// the installer is left, for the installer to read after this program has ended; on any
// failure nothing is left and nothing was started.
std::expected<void, std::string> download_and_install(const UpdaterConfig& config,
                                                      const Update& update,
                                                      const DownloadEvents& events,
                                                      InstallerLauncher& launcher,
                                                      std::stop_token stop);

}  // namespace vexil::updater
