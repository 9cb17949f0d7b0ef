// The application module of the program the update tests run (kestrelpad-testupdate): loaded by
// the same entry (main.cpp) as the product's module, and the same in everything but its update
// settings, which name a local test server, the certificate authority that server's certificate
// comes from, a test signing key, and a short low-speed window so that a slow download fails
// within a test's patience. The product's module is built from app_module.cpp.
#include <vexil/environment.hpp>

#include "startup.hpp"

#if !defined(KESTREL_TESTUPDATE_ENDPOINT) || !defined(KESTREL_TESTUPDATE_PUBKEY) || \
    !defined(KESTREL_TESTUPDATE_CA_FILE)
#error "the test update settings are set by the build (src/CMakeLists.txt)"
#endif

extern "C" __attribute__((visibility("default"))) int kestrel_main() {
    vexil::set_thread_name("main");
    return kestrel::run([]() -> std::expected<vexil::Context, std::string> {
        auto context = kestrel::build_context();
        if (context) {
            context->plugins["updater"] = {{"endpoints", {KESTREL_TESTUPDATE_ENDPOINT}},
                                           {"pubkey", KESTREL_TESTUPDATE_PUBKEY},
                                           {"ca_file", KESTREL_TESTUPDATE_CA_FILE},
                                           {"low_speed_window", 5},
                                           {"active", true}};
        }
        return context;
    });
}
