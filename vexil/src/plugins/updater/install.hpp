#pragma once
#include <expected>
#include <functional>
#include <stop_token>
#include <string>

#include "plugins/updater/check.hpp"
#include "vexil/json.hpp"
#include "vexil/updater.hpp"

namespace vexil::updater {

// Receives the download events: {"event":"Started","data":{"contentLength":N|null}},
// {"event":"Progress","data":{"chunkLength":N}} per chunk, {"event":"Finished"}.
using DownloadEvents = std::function<void(const Json& event)>;

// Downloads the update's package into a new private folder in the temporary folder, verifies
// its signature against the configured key from the file as written, unpacks a zip archive,
// checks that the installer is a Debian package and hands it to `launcher`. On success only
// the installer is left, for the installer to read after this program has ended; on any
// failure nothing is left and nothing was started.
std::expected<void, std::string> download_and_install(const UpdaterConfig& config,
                                                      const Update& update,
                                                      const DownloadEvents& events,
                                                      InstallerLauncher& launcher,
                                                      std::stop_token stop);

}  // namespace vexil::updater
