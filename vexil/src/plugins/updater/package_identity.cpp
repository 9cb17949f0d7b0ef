/*
 * Ties an offered version to the package that claims to hold it. debian_version writes the version
 * in the form a Debian package uses, and check_package_identity compares name, architecture and
 * version, in that order, and reports the first mismatch.
 */
#include "plugins/updater/package_identity.hpp"

#include <fmt/format.h>

namespace vexil::updater {

std::expected<std::string, std::string> debian_version(const SemVer& version) {
    if (version.pre.find('-') != std::string::npos ||
        version.build.find('-') != std::string::npos) {
        return std::unexpected(fmt::format(
            "The offered version {} has no Debian form: a \"-\" inside its pre-release or build "
            "part would read as a Debian revision",
            version.to_string()));
    }
    // For example, 1.4.0 with pre-release beta.2 and build 7 gives "1.4.0~beta.2+7".
    std::string text = fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
    if (!version.pre.empty()) text += "~" + version.pre;
    if (!version.build.empty()) text += "+" + version.build;
    return text;
}

std::expected<void, std::string> check_package_identity(const DebianControl& found,
                                                        const WantedPackage& wanted) {
    if (found.package != wanted.name) {
        return std::unexpected(fmt::format(
            "The update package is \"{}\", not this program's \"{}\"", found.package, wanted.name));
    }
    if (found.architecture != wanted.architecture && found.architecture != "all") {
        return std::unexpected(
            fmt::format("The update package is built for the {} architecture, not for this "
                        "machine's {}",
                        found.architecture, wanted.architecture));
    }
    // Compared as plain text, not by Debian's ordering, so "1.4.0-1" does not match "1.4.0";
    // wanted.version must already be in Debian's form.
    if (found.version != wanted.version) {
        return std::unexpected(
            fmt::format("The update package holds version {}, not the offered version {}",
                        found.version, wanted.version));
    }
    return {};
}

}  // namespace vexil::updater
