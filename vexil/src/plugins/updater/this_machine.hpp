#pragma once
#include <string_view>

namespace vexil::updater {

// This build's processor, as the update manifest's platform keys name it and as Debian does.
#if defined(__x86_64__)
inline constexpr std::string_view kArch = "x86_64";
inline constexpr std::string_view kDebianArch = "amd64";
#elif defined(__aarch64__)
inline constexpr std::string_view kArch = "aarch64";
inline constexpr std::string_view kDebianArch = "arm64";
#else
#error "no update platform key or Debian architecture for this processor"
#endif

}  // namespace vexil::updater
