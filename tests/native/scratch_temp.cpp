// The tests' temporary files go to the run's scratch folder (TEST_TMPDIR, set by ctest), not to
// the system's temporary folder: an application with the updater clears old download folders
// from the temporary folder when it starts, and the tests' applications must not touch the
// machine's. Set before any test runs, so child processes inherit it too.
#include <cstdlib>

namespace {

const bool kScratchTemp = [] {
    if (const char* scratch = std::getenv("TEST_TMPDIR")) ::setenv("TMPDIR", scratch, 1);
    return true;
}();

}  // namespace
