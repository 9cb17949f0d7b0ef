#include "plugins/updater/installer_format.hpp"

namespace vexil::updater {

bool is_debian_package(std::span<const std::uint8_t> data) {
    // "!<arch>\n", then the first member's 60-byte header: a 16-byte name padded with blanks
    // (GNU ar may end it with "/"), then dates, owner, mode and size, and "`\n".
    constexpr std::string_view magic = "!<arch>\n";
    constexpr std::string_view member = "debian-binary";
    constexpr std::size_t header = 60;
    if (data.size() < magic.size() + header) return false;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), magic.size() + header);
    if (!text.starts_with(magic)) return false;
    const auto head = text.substr(magic.size());
    if (!head.starts_with(member) || !head.ends_with("`\n")) return false;
    auto rest = head.substr(member.size(), 16 - member.size());
    if (rest.starts_with('/')) rest.remove_prefix(1);
    return rest.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace vexil::updater
