#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "plugins/updater/deb_control.hpp"
#include "plugins/updater/this_machine.hpp"
#include "vexil/config.hpp"

namespace vexil::updater {

// The Debian form of a semantic version: the pre-release's "-" becomes "~" (which sorts before
// the release, as the pre-release does), the build part stays with its "+". Fails for a version
// with a "-" inside its pre-release or build part, which Debian would read as a revision.
std::expected<std::string, std::string> debian_version(const SemVer& version);

// What the installer must say it is: this program, for this machine, at the offered version.
struct WantedPackage {
    std::string name;
    std::string version;  // in Debian's form
    std::string_view architecture = kDebianArch;
};

// Refuses a package that is another program, for another machine (Architecture "all" fits
// every one) or another version, with a text that names both.
std::expected<void, std::string> check_package_identity(const DebianControl& found,
                                                        const WantedPackage& wanted);

}  // namespace vexil::updater
