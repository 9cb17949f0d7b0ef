// Hands the file named by the first argument to the desktop's handler for Debian packages, as
// the updater does, and says what came of it. Runs as a child process so that the test can
// give it desktop folders of its own.
#include <cstdio>
#include <vexil/updater.hpp>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const auto launched = vexil::desktop_package_launcher()->launch(argv[1]);
    if (!launched) {
        std::printf("error: %s\n", launched.error().c_str());
        return 1;
    }
    std::printf("launched\n");
    return 0;
}
