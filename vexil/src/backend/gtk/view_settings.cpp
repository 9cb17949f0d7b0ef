/*
 * Builds the settings object for web views: console messages go to standard output, developer
 * extras follow the automation flag, the acceleration policy comes from tuning.hpp, and the
 * throttling features are switched off by identifier.
 */
#include "backend/gtk/view_settings.hpp"

#include <array>
#include <string_view>

#include "backend/gtk/tuning.hpp"

namespace vexil::gtk {
namespace {

constexpr std::array<std::string_view, 3> kSwitchedOff = {
    "HiddenPageDOMTimerThrottling",
    "DOMTimersThrottling",
    "HiddenPageCSSAnimationSuspension",
};

void switch_off_throttling(WebKitSettings* settings) {
    WebKitFeatureList* const features = webkit_settings_get_all_features();
    const gsize count = webkit_feature_list_get_length(features);
    // WebKit offers these switches only as listed features, so the whole list is searched. A name
    // that the list lacks is passed over without an error.
    for (gsize i = 0; i < count; ++i) {
        WebKitFeature* const feature = webkit_feature_list_get(features, i);
        const char* const id = webkit_feature_get_identifier(feature);
        for (const auto name : kSwitchedOff) {
            // The null test comes first because a string_view cannot be compared with a null
            // pointer.
            if (id != nullptr && name == id) {
                webkit_settings_set_feature_enabled(settings, feature, FALSE);
            }
        }
    }
    webkit_feature_list_unref(features);
}

}  // namespace

GObjectPtr<WebKitSettings> make_view_settings(bool automation) {
    auto settings = adopt(webkit_settings_new());
    WebKitSettings* const s = settings.get();
    webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
    webkit_settings_set_enable_developer_extras(s, automation);
    webkit_settings_set_hardware_acceleration_policy(s, kAcceleration);
    switch_off_throttling(s);
    return settings;
}

}  // namespace vexil::gtk
