/*
 * Captures at construction the kJscSettings entries whose variables are unset; put() and take()
 * then touch just those, so the pair can be repeated around each process start.
 */
#include "backend/gtk/jsc_environment.hpp"

#include <glib.h>

namespace vexil::gtk {

JscEnvironment::JscEnvironment() {
    for (const JscSetting& setting : kJscSettings)
        if (g_getenv(setting.name) == nullptr) ours_.push_back(setting);
}

void JscEnvironment::put() const {
    for (const auto& [name, value] : ours_) g_setenv(name, value, TRUE);
}

void JscEnvironment::take() const {
    for (const auto& setting : ours_) g_unsetenv(setting.name);
}

}  // namespace vexil::gtk
