// The program as the update tests run it: the same in everything but its update settings,
// which name a local test server, the certificate authority that server's certificate comes
// from, and a test signing key. The product's own program is built from main.cpp alone.
#include <vexil/environment.hpp>

#include "startup.hpp"

#if !defined(KESTREL_TESTUPDATE_ENDPOINT) || !defined(KESTREL_TESTUPDATE_PUBKEY) || \
    !defined(KESTREL_TESTUPDATE_CA_FILE)
#error "the test update settings are set by the build (src/CMakeLists.txt)"
#endif

int main() {
    vexil::set_thread_name("main");
    return kestrel::run([]() -> std::expected<vexil::Context, std::string> {
        auto context = kestrel::build_context();
        if (context) {
            context->plugins["updater"] = {{"endpoints", {KESTREL_TESTUPDATE_ENDPOINT}},
                                           {"pubkey", KESTREL_TESTUPDATE_PUBKEY},
                                           {"ca_file", KESTREL_TESTUPDATE_CA_FILE},
                                           {"active", true}};
        }
        return context;
    });
}
