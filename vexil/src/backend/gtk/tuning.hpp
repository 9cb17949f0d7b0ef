#pragma once
#include <webkit2/webkit2.h>

#include <array>

namespace vexil::gtk {

// Chosen by the start-up and memory benchmark (bench/startup), measured with all six windows:
// - no hardware acceleration: accelerated compositing costs about 100 MiB more private memory
//   and starts no faster;
// - the document-browser cache model: with a memory cache the six pages share the scripts and
//   styles they have in common (about 1 MiB less than no cache at all), and it is the smaller of
//   the two models that have one.
inline constexpr WebKitCacheModel kCacheModel = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
inline constexpr WebKitHardwareAccelerationPolicy kAcceleration =
    WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;

// JavaScriptCore's settings for WebKit's processes (see jsc_environment.hpp).
//
// Chosen on the whole workload (bench/jsc/compare.sh): start, memory, the main page with a year
// of tasks and with the largest store, ticking one task off, and a 1 Hz send_time_update stream.
// - The JIT stays on, with all of WebKit's tiers: it costs about 4 MiB of private memory at
//   start, and makes ticking a task off two to three times faster (a year of tasks: 7-9 ms
//   instead of 17-22 ms, inside one frame; the largest store: 15-19 ms instead of 42-52 ms). The
//   1 Hz stream costs less processor time with it. Baseline and DFG without the top tier measured
//   the same, so WebKit's own choice of tiers stands.
// - One garbage-collector marker thread instead of one per core: the page's heap is small, so
//   marking on more threads shortens no pause that shows, while each collection woke them all
//   (the 1 Hz stream: about 55 wake-ups a second instead of 70-145) and they are 7 threads fewer.
struct JscSetting {
    const char* name;
    const char* value;
};
inline constexpr std::array kJscSettings = {JscSetting{"JSC_numberOfGCMarkers", "1"}};

}  // namespace vexil::gtk
