// The application as the program's entry (main.cpp) loads it: the module's one exported symbol.
#include <vexil/environment.hpp>

#include "startup.hpp"

extern "C" __attribute__((visibility("default"))) int kestrel_main() {
    vexil::set_thread_name("main");
    return kestrel::run();
}
