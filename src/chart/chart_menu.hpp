// The chart's menu of commands, shown as the plot's context menu and by the chart options button:
// its tree as menu JSON with check marks from the chart state, a fingerprint that tells a stale
// choice, and applying a chosen item to the chart.
#pragma once

#include "base/result.hpp"
#include "boundary/action_offsets.hpp"
#include "chart/chart.hpp"
#include "market/securities.hpp"

#include <cstdint>
#include <string>

namespace chart::chart_menu {

using base::Error;
using base::Result;
using market::securities::SecurityClass;

// The local index of the chart menu's owner in a pane's ActionIds.
inline constexpr std::int32_t ownerIndex = action_range::id(action_range::ChartView::studies);
inline constexpr std::size_t maxCommandBytes = 256;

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
