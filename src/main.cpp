#include <vexil/environment.hpp>

#include "startup.hpp"

int main() {
    vexil::set_thread_name("main");
    return kestrel::run();
}
