// The program's entry. WebKit's libraries choose the allocator of the process that loads them
// while they are being loaded, from the environment at that moment: a program linked against
// them has no say, since they are loaded before main. So the application, with the shell, GTK
// and WebKit, is a module that this entry loads once the choice is made: the C library's malloc,
// as in WebKit's own processes, instead of WebKit's allocator, whose scavenger thread woke about
// ten times a second while a task ran. The variable is taken out again once the module is
// loaded, so that programs started later do not inherit it; a value the user has set is kept.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#ifndef KESTREL_APP_MODULE
#error "the module's name is set by the build (src/CMakeLists.txt)"
#endif

namespace {

// Found through the program's run path: beside it in the build folder, in the program's own
// library folder when installed. The update tests' program loads a module of its own.
constexpr const char* kModule = KESTREL_APP_MODULE;
constexpr const char* kEntry = "kestrel_main";
constexpr const char* kAllocatorSwitch = "Malloc";

}  // namespace

int main() {
    const bool ours = std::getenv(kAllocatorSwitch) == nullptr;
    if (ours) setenv(kAllocatorSwitch, "1", 0);
    void* const module = dlopen(kModule, RTLD_NOW | RTLD_GLOBAL);
    if (ours) unsetenv(kAllocatorSwitch);
    if (module == nullptr) {
        std::fprintf(stderr, "kestrelpad: cannot load the application: %s\n", dlerror());
        return 1;
    }
    using Entry = int (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, kEntry));
    if (entry == nullptr) {
        std::fprintf(stderr, "kestrelpad: %s has no entry %s\n", kModule, kEntry);
        return 1;
    }
    return entry();
}
