// The chart's menu of commands, shown as the plot's context menu and by the chart options button:
// its tree as menu JSON with check marks from the chart state, a fingerprint that tells a stale
// choice, and applying a chosen item to the chart.
#pragma once

#include "base/result.hpp"
#include "chart/chart.hpp"
#include "market/securities.hpp"

#include <cstdint>
#include <string>

namespace chart::chart_menu {

using base::Error;
using base::Result;
using market::securities::SecurityClass;

// The local index of the chart menu's owner in a pane's ActionIds.
inline constexpr std::int32_t ownerIndex = 207;
inline constexpr std::size_t maxCommandBytes = 256;

namespace item {
inline constexpr std::int32_t resetView = 2400;
inline constexpr std::int32_t chartTypes = 2410; // 2410..2413 candles, bars, line, area
inline constexpr std::int32_t studies = 2420;    // 2420..2426 the seven presets
inline constexpr std::int32_t removeStudies = 2427;
inline constexpr std::int32_t customizeStudies = 2428;
inline constexpr std::int32_t tools = 2430; // 2430..2433 trend, horizontal, vertical, fib
inline constexpr std::int32_t removeDrawings = 2434;
inline constexpr std::int32_t logScale = 2440;
inline constexpr std::int32_t magnet = 2441;
inline constexpr std::int32_t volume = 2442;
inline constexpr std::int32_t heatmap = 2050;
inline constexpr std::int32_t profile = 2052;
inline constexpr std::int32_t delta = 2053;
inline constexpr std::int32_t recentFlow = 2054;
inline constexpr std::int32_t footprint = 2055;
inline constexpr std::int32_t addToWatchlist = 2450;
inline constexpr std::int32_t congressMarkers = 2451;
inline constexpr std::int32_t whoTraded = 2452;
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
