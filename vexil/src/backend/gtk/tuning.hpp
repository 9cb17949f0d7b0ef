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

// Settings that WebKit's processes read from the environment they start with (see
// process_environment.hpp). Chosen by measurement on the whole workload (bench/jsc/compare.sh,
// bench/startup, bench/pages, bench/idle).
//
// JavaScriptCore:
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
// Allocator:
// - The C library's malloc instead of WebKit's own (`Malloc`) in WebKit's processes: the
//   latter's scavenger thread woke about ten times a second whenever pages ran a script each
//   second, as they do while a task runs. The libraries choose it while they load, so a program
//   that links them directly keeps WebKit's allocator in its own process; the application's
//   entry sets `Malloc` before it loads them. It also drops the guard regions that
//   JavaScriptCore reserves around its buffers against hostile scripts (the web process's
//   address space shrinks from about 69 GiB to 5); the pages run only the program's own.
// - In the web process, blocks of 128 KiB and more go straight to and from the system, and
//   free memory at the top of the heap goes back past 128 KiB (fixed thresholds instead of
//   glibc's adaptive ones). With the adaptive ones it kept about 18 MiB more with a year of
//   tasks stored (the page's saves are strings of about 1 MiB); ticking a task off was faster
//   (3 ms instead of 14) but within a frame either way. With these it holds what WebKit's
//   allocator held.
// Renderer:
// - No DMA-BUF renderer: pages are drawn without acceleration (kAcceleration), yet the program
//   would create a GL context to offer it (under Xvfb Mesa's software renderer, with a thread per
//   core) and about 5 MiB. Without it the program has 17 threads fewer and starts sooner.
// Memory pressure:
// - No monitor of the system's memory in the program: every five seconds it read /proc/meminfo
//   in several hundred small reads, about 0.75 ms/s, most of what the program cost at rest. What
//   it could free under pressure is the pages' caches, a few MiB; the web process still watches
//   its own footprint.
struct ProcessSetting {
    const char* name;
    const char* value;
};
inline constexpr std::array kProcessSettings = {
    ProcessSetting{"JSC_useJIT", "false"},
    ProcessSetting{"JSC_numberOfGCMarkers", "1"},
    ProcessSetting{"Malloc", "1"},
    ProcessSetting{"MALLOC_MMAP_THRESHOLD_", "131072"},
    ProcessSetting{"MALLOC_TRIM_THRESHOLD_", "131072"},
    ProcessSetting{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    ProcessSetting{"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1"},
};

}  // namespace vexil::gtk
