// The chart's menu of commands, shown as the plot's context menu and by the chart options button:
// its tree as menu JSON with check marks from the chart state, a fingerprint that tells a stale
// choice, and applying a chosen item to the chart.
#pragma once

#include "base/result.hpp"
#include "boundary/action_ranges.hpp"
#include "chart/chart.hpp"
#include "market/securities.hpp"

#include <cstdint>
#include <string>

namespace chart::chart_menu {

using base::Error;
using base::Result;
using market::securities::SecurityClass;

// The local index of the chart menu's owner in a pane's ActionIds.
inline constexpr std::int32_t ownerIndex = action_range::chartView.last;
inline constexpr std::size_t maxCommandBytes = 256;

namespace item {
inline constexpr std::int32_t resetView = action_range::chartMenuHigh.first;
// The four chart types from here: candles, bars, line, area.
inline constexpr std::int32_t chartTypes = action_range::chartMenuHigh.at(10);
// The seven study presets from here.
inline constexpr std::int32_t studies = action_range::chartMenuHigh.at(20);
inline constexpr std::int32_t removeStudies = action_range::chartMenuHigh.at(27);
inline constexpr std::int32_t customizeStudies = action_range::chartMenuHigh.at(28);
// The four drawing tools from here: trend, horizontal, vertical, fib.
inline constexpr std::int32_t tools = action_range::chartMenuHigh.at(30);
inline constexpr std::int32_t removeDrawings = action_range::chartMenuHigh.at(34);
inline constexpr std::int32_t logScale = action_range::chartMenuHigh.at(40);
inline constexpr std::int32_t magnet = action_range::chartMenuHigh.at(41);
inline constexpr std::int32_t volume = action_range::chartMenuHigh.at(42);
inline constexpr std::int32_t heatmap = action_range::chartMenuLow.first;
inline constexpr std::int32_t profile = action_range::chartMenuLow.at(2);
inline constexpr std::int32_t delta = action_range::chartMenuLow.at(3);
inline constexpr std::int32_t recentFlow = action_range::chartMenuLow.at(4);
inline constexpr std::int32_t footprint = action_range::chartMenuLow.last;
inline constexpr std::int32_t addToWatchlist = action_range::chartMenuHigh.at(50);
inline constexpr std::int32_t congressMarkers = action_range::chartMenuHigh.at(51);
inline constexpr std::int32_t whoTraded = action_range::chartMenuHigh.last;
} // namespace item

// What the caller does after an item was applied.
enum class FollowUp : std::uint8_t { none, runText, studiesPrompt, focusRecentFlow };

struct ChartMenuResult {
    std::string text; // a command for the command executor (follow-up runText)
    FollowUp followUp = FollowUp::none;
    bool handled = false;
    Error error = Error::none;
};

// The menu tree as menu JSON; the congress items only for equity and ETF charts.
std::string json(const chart::State& state, SecurityClass securityClass);

// A fingerprint of the menu shown for a pane: wyhash seeded with the pane id over the pane's symbol
// and the menu JSON. Never 0, which means no menu.
std::uint64_t fingerprint(std::uint64_t pane, std::string_view symbol, std::string_view menuJson);

// Applies a chosen item to the chart. Items that are not the chart menu's are not handled.
ChartMenuResult action(chart::State& state, const market::securities::Symbol& security, std::int32_t id);

} // namespace chart::chart_menu
