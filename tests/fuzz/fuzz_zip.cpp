// The zip unpacker on any bytes, into a folder emptied after each run; nothing may appear
// outside it, and no link inside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "plugins/updater/zip_unpack.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = [] {
        const auto r = fs::temp_directory_path() / ("fuzz-zip-" + std::to_string(::getpid()));
        fs::remove_all(r);
        fs::create_directories(r / "target");
        return r;
    }();
    const auto target = root / "target";
    (void)vexil::updater::unpack_zip({data, size}, target, {1024 * 1024, 64});
    if (fs::is_empty(target)) return 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path() != target) std::abort();  // written outside the folder
    }
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (entry.is_symlink()) std::abort();
    }
    fs::remove_all(target);
    fs::create_directories(target);
    return 0;
}
