#pragma once
#include <string_view>
#include <vector>
#include <vexil/config.hpp>

namespace kestrel::config {

using WindowEntry = vexil::WindowConfig;

// The labels by which native code finds the windows.
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kPomodoroWindow = "番茄任务倒计时";
inline constexpr std::string_view kPureCountdownWindow = "纯倒计时";
inline constexpr std::string_view kSimpleTimerWindow = "番茄计时";
inline constexpr std::string_view kAutoTimerWindow = "自动计时";
inline constexpr std::string_view kDraggablePomodoroWindow = "可拖动番茄钟";

// The six windows, in the order they are created at start.
std::vector<WindowEntry> window_table();

}  // namespace kestrel::config
