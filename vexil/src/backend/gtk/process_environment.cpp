/*
 * Notes at construction which settings the environment lacks; put() and take() touch only those.
 */
#include "backend/gtk/process_environment.hpp"

#include <glib.h>

namespace vexil::gtk {

ProcessEnvironment::ProcessEnvironment() {
    // Even an empty value counts as set, since g_getenv returns null only for a missing variable.
    for (const ProcessSetting& setting : kProcessSettings)
        if (g_getenv(setting.name) == nullptr) ours_.push_back(setting);
}

void ProcessEnvironment::put() const {
    for (const auto& [name, value] : ours_) g_setenv(name, value, TRUE);
}

void ProcessEnvironment::take() const {
    for (const auto& setting : ours_) g_unsetenv(setting.name);
}

}  // namespace vexil::gtk
