/*
 * Pins the built-in configuration to literal values, then checks that a test application agrees
 * with it. The window table is compared row by row, so order counts, and each window's address
 * must have a stored asset. The identity tests build a context from that asset table, then try the
 * version parser by itself. The last test walks the same window table and looks up each label both
 * in the backend and through the application handle.
 */
#include <gtest/gtest.h>

#include "config/assets.hpp"
#include "config/identity.hpp"
#include "config/windows.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

struct Row {
    const char* label;
    const char* url;
    const char* title;
    double width, height;
    // The rows fill these flags by position, so reordering them changes what every row expects and
    // still compiles. `positioned` stands for both coordinates: true means x and y are set and
    // equal 100, false means neither is set.
    bool positioned, resizable, transparent, visible, decorations, always_on_top;
};

TEST(WindowTable, HoldsTheSixWindowsInOrder) {
    const Row expected[] = {
        {"main", "/index.html", "青隼台 (KestrelPad)", 800, 600, false, true, false, true, true,
         false},
        {"番茄任务倒计时", "/pomodoro.html", "番茄任务倒计时", 280, 280, true, false, true, false,
         false, true},
        {"纯倒计时", "/pure-countdown.html", "纯倒计时", 280, 280, true, false, true, false, false,
         true},
        {"番茄计时", "/simple-timer.html", "番茄计时", 200, 80, true, false, true, false, false,
         true},
        {"自动计时", "/auto-timer.html", "自动计时", 180, 70, true, false, true, false, false,
         true},
        {"可拖动番茄钟", "/draggable-pomodoro.html", "番茄时钟", 150, 150, true, false, false,
         false, false, true},
    };
    const auto table = config::window_table();
    // Stops the test on a mismatch, because the loop indexes `expected` by the table's size.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& w = table[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.label);
        EXPECT_EQ(w.label, e.label);
        EXPECT_EQ(w.url, e.url);
        EXPECT_EQ(w.title, e.title);
        EXPECT_EQ(w.width, e.width);
        EXPECT_EQ(w.height, e.height);
        EXPECT_EQ(w.x.has_value(), e.positioned);
        EXPECT_EQ(w.y.has_value(), e.positioned);
        if (e.positioned) {
            EXPECT_EQ(*w.x, 100);
            EXPECT_EQ(*w.y, 100);
        }
        EXPECT_EQ(w.resizable, e.resizable);
        EXPECT_EQ(w.transparent, e.transparent);
        EXPECT_EQ(w.visible, e.visible);
        EXPECT_EQ(w.decorations, e.decorations);
        EXPECT_EQ(w.always_on_top, e.always_on_top);
        // Shared by every row.
        EXPECT_TRUE(w.create && w.closable && w.focus && w.minimizable && w.maximizable);
        // Joined with "or", so a single flag that is on in any row fails the check.
        EXPECT_FALSE(w.skip_taskbar || w.center || w.incognito || w.use_https_scheme ||
                     w.zoom_hotkeys_enabled || w.fullscreen || w.maximized);
        EXPECT_TRUE(config::asset_table().contains(w.url));
    }
}

TEST(Identity, ContextCarriesTheBuiltInIdentity) {
    const auto ctx = config::build_app_context(config::asset_table());
    // The lines below dereference `ctx`, so a failed build has to end the test here; the error
    // text is read only in that case.
    ASSERT_TRUE(ctx.has_value()) << ctx.error();
    EXPECT_EQ(ctx->config.product_name, "青隼台");
    EXPECT_EQ(ctx->config.identifier, "com.kestrel-pad.app");
    EXPECT_EQ(ctx->package.name, "青隼台");
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(ctx->package.version, (vexil::SemVer{1, 0, 0, "", ""}));
    EXPECT_EQ(ctx->package.version.to_string(), "1.0.0");
    EXPECT_EQ(ctx->package.description, "青隼台 - Kestrel Pad");
    EXPECT_FALSE(ctx->config.security.csp.has_value());
    EXPECT_FALSE(ctx->config.security.freeze_prototype);
    // 16 by 16 pixels at four bytes each, 1024 bytes in all.
    EXPECT_EQ(ctx->default_icon.rgba.size(), 16u * 16u * 4u);
}

TEST(Identity, SemVerParsesOnlyWellFormedVersions) {
    EXPECT_EQ(vexil::SemVer::parse("1.2.3-beta.1+build.5")->to_string(), "1.2.3-beta.1+build.5");
    // Covers missing, extra and non-numeric parts, a leading zero, a "-" or "+" with nothing after
    // it, and a "v" prefix.
    for (const char* bad :
         {"", "1", "1.0", "01.0.0", "1.0.0.0", "1.a.0", "1.0.0-", "1.0.0+", "v1.0.0"}) {
        EXPECT_FALSE(vexil::SemVer::parse(bad).has_value()) << bad;
    }
}

TEST(WindowTable, TheShellCreatesEveryWindowOnlyMainVisible) {
    testing::TestApp app;
    const auto labels = app.backend().labels();
    // Also guarantees that `labels.front()` below has an element to return.
    ASSERT_EQ(labels.size(), 6u);
    for (const auto& entry : config::window_table()) {
        const auto window = app.backend().window(entry.label);
        ASSERT_TRUE(window.has_value()) << entry.label;
        EXPECT_EQ(window->visible, entry.label == "main") << entry.label;
        EXPECT_TRUE(app.handle().find_window(entry.label).has_value());
    }
    // Labels match by exact case: "main" exists, "Main" does not.
    EXPECT_FALSE(app.handle().find_window("Main").has_value());
    EXPECT_EQ(labels.front(), "main");
}

}  // namespace
}  // namespace kestrel
