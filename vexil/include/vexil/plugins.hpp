#pragma once
#include <filesystem>
#include <memory>
#include <optional>

#include "vexil/autostart.hpp"
#include "vexil/dialogs.hpp"
#include "vexil/plugin.hpp"
#include "vexil/updater.hpp"

namespace vexil::plugins {

// Takes over clicks on outward links in every page and asks for them through `open_url`.
std::unique_ptr<Plugin> opener();

// Writes every record, trace and up, to standard output and to
// <local data>/<identifier>/logs/<product name>.log, a file kept under 40000 bytes.
std::unique_ptr<Plugin> log();

// Reads its endpoints and public key from the plug-in settings section "updater" when it is
// set up; an unreadable section or an endpoint that is not HTTPS fails the set-up. Verified
// installers go to `launcher`, the desktop's handler for Debian packages when none is given.
std::unique_ptr<Plugin> updater(std::shared_ptr<InstallerLauncher> launcher = {});

// `message` and `confirm` through `service`, and the page script that turns the pages' alert and
// confirm into those calls.
std::unique_ptr<Plugin> dialog(std::shared_ptr<DialogService> service);

// `is_enabled`, `enable` and `disable` for the running executable under the product name.
// Without a store it uses the desktop's autostart folder under the user's config folder, as
// found when the plug-in is set up.
std::unique_ptr<Plugin> autostart(std::shared_ptr<AutostartStore> store = {});

// Keeps a durable copy of opaque texts under keys, one file per key in `folder` (by default
// <local data>/<identifier>/): `write` answers once its generation is on disk, `read` gives the
// newest copy that verifies. All file work runs on a thread of the plug-in's own, which finishes
// the writes still queued when the plug-in goes.
std::unique_ptr<Plugin> store(std::optional<std::filesystem::path> folder = {});

}  // namespace vexil::plugins
