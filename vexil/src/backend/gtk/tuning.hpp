#pragma once
#include <webkit2/webkit2.h>

namespace vexil::gtk {

// Chosen by the start-up and memory benchmark (bench/startup), measured with all six windows:
// - no hardware acceleration: accelerated compositing costs about 100 MiB more private memory
//   and starts no faster;
// - the document-browser cache model: with a memory cache the six pages share the scripts and
//   styles they have in common (about 1 MiB less than no cache at all), and it is the smaller of
//   the two models that have one;
// - JavaScriptCore's JIT off in WebKit's processes: the pages run little script, and the JIT's
//   code and pools cost about 9 MiB of private memory at start while saving no start-up time.
//   WebKit has no setting for it; its processes take it from this environment variable, which
//   is set only while they start (unless the user has set it).
inline constexpr WebKitCacheModel kCacheModel = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
inline constexpr WebKitHardwareAccelerationPolicy kAcceleration =
    WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
inline constexpr const char* kJitVariable = "JSC_useJIT";
inline constexpr const char* kJitValue = "false";

}  // namespace vexil::gtk
