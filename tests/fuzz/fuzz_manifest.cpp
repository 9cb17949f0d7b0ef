// The manifest reader, the platform choice and the version order on any text a server sends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugins/updater/manifest.hpp"
#include "plugins/updater/version_order.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto manifest = vexil::updater::read_manifest(text);
    if (manifest) {
        (void)vexil::updater::choose_package(*manifest);
        (void)vexil::updater::compare_versions(manifest->version, vexil::SemVer{1, 0, 0, {}, {}});
        (void)manifest->raw.dump();
    }
    (void)vexil::updater::is_rfc3339(text);
    return 0;
}
