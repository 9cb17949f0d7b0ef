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
// Chosen on the whole workload (bench/jsc/compare.sh, bench/startup, bench/idle): start, memory,
// the main page with a year of tasks and with the largest store, ticking one task off, and the
// program with a task running.
// - The JIT is off: it costs about 10 MiB of private memory (USS 1.42 times the floor's with it,
//   1.32 without) and starts no faster, and a running task costs the same processor time and
//   a few more wake-ups with it (its compiler threads). What it buys is speed on large stores:
//   ticking a task off with a year of tasks takes about 10 ms instead of 7, inside one frame
//   either way; only the largest store that fits (1,000 tasks) goes past a frame (about 55 ms
//   instead of 20).
// - One garbage-collector marker thread instead of one per core: the page's heap is small, so
//   marking on more threads shortens no pause that shows, while each collection woke them all
//   (a 1 Hz send_time_update stream: about 55 wake-ups a second instead of 70-145) and they are
//   7 threads fewer.
struct JscSetting {
    const char* name;
    const char* value;
};
inline constexpr std::array kJscSettings = {JscSetting{"JSC_useJIT", "false"},
                                            JscSetting{"JSC_numberOfGCMarkers", "1"}};

}  // namespace vexil::gtk
