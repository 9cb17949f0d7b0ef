/*
 * Checks the opener plug-in registered on its own: its click script is part of each window's init
 * script, while the command that script sends is refused there.
 */
#include <gtest/gtest.h>

#include <vexil/plugins.hpp>

#include "plugin_app.hpp"
#include "plugins/scripts/page_scripts.hpp"

namespace {

using kestrel::testing::PluginApp;

// Filled with push_back because a braced list would have to copy the unique_ptrs.
std::vector<std::unique_ptr<vexil::Plugin>> opener_only() {
    std::vector<std::unique_ptr<vexil::Plugin>> list;
    list.push_back(vexil::plugins::opener());
    return list;
}

TEST(Opener, EveryPageGetsTheClickScript) {
    PluginApp app(opener_only());
    const auto labels = app.backend().labels();
    // Without a fixed count the loop would also pass on an empty list.
    ASSERT_EQ(labels.size(), 6u);
    for (const auto& label : labels) {
        const auto script = app.backend().window(label)->init_script;
        EXPECT_NE(script.find(vexil::page_scripts::link_opener()), std::string::npos) << label;
    }
}

// What the click script sends is refused in every window, so a taken-over click opens nothing.
TEST(Opener, OpenUrlIsRefusedInEveryWindow) {
    PluginApp app(opener_only());
    for (const auto& label : app.backend().labels()) {
        auto answer =
            app.invoke(label, "plugin:opener|open_url", {{"url", "https://example.com/"}});
        // With the call's own id gone the whole object is compared, so an unexpected extra field
        // fails too.
        answer.erase("id");
        EXPECT_EQ(answer,
                  (vexil::Json{{"type", "answer"},
                               {"ok", false},
                               {"error", "Command plugin:opener|open_url not allowed by ACL"}}))
            << label;
    }
}

}  // namespace
