#pragma once
#include <sodium.h>

namespace vexil {

// libsodium, set up once for the process on first use; false when it cannot be.
inline bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace vexil
