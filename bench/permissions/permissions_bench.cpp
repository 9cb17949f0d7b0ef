// Times how the program gets its permission tables when the context is built:
//   carried  the table the build derived, assembled from constants (what the program does)
//   derived  the capability expanded through the plug-in manifests, as the build does
// Prints the first call in this process (the start-up case: cold caches, fresh heap) and the
// median of REPEAT further calls, in microseconds.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <vexil/acl.hpp>

#include "config/permissions.hpp"

namespace {

using Clock = std::chrono::steady_clock;

vexil::Acl carried() { return kestrel::config::permission_tables().value(); }

vexil::Acl derived() {
    const auto capabilities = kestrel::config::capabilities().value();
    return vexil::resolve_acl(capabilities, kestrel::config::permission_manifests()).value();
}

double time_us(vexil::Acl (*make)()) {
    const auto start = Clock::now();
    const vexil::Acl acl = make();
    const auto took = Clock::now() - start;
    if (acl.allowed.size() != 102) std::abort();  // keeps the work from being dropped
    return std::chrono::duration<double, std::micro>(took).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 1000;
    vexil::Acl (*make)() = mode == "carried" ? carried : mode == "derived" ? derived : nullptr;
    if (!make || repeat < 1) {
        std::fputs("usage: permissions_bench carried|derived [REPEAT]\n", stderr);
        return 2;
    }
    const double first = time_us(make);
    std::vector<double> warm(static_cast<std::size_t>(repeat));
    for (auto& t : warm) t = time_us(make);
    std::ranges::nth_element(warm, warm.begin() + repeat / 2);
    fmt::print("{} first {:.1f} warm {:.1f}\n", mode, first, warm[repeat / 2]);
}
