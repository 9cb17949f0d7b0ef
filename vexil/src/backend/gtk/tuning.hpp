#pragma once
#include <webkit2/webkit2.h>

namespace vexil::gtk {

// Chosen by the start-up and memory benchmark (bench/startup): the pages are small and local.
inline constexpr WebKitCacheModel kCacheModel = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
inline constexpr WebKitHardwareAccelerationPolicy kAcceleration =
    WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;

}  // namespace vexil::gtk
