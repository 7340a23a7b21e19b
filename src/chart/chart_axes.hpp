// The axes of a chart pane and their grid: nice price ticks, the price labels and horizontal grid,
// the calendar labels of the time axis with their vertical grid, and the hover time box.
#pragma once

#include "chart/chart_frame.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace chart::chart_axes {

using chart::DrawTool;
using chart::Scale;
using market::market_types::Bar;
using ui::Color32;

inline constexpr std::size_t maxTicks = 200;
inline constexpr std::size_t maxTimeCandidates = 1200;
inline constexpr std::size_t maxTimeLabels = 65;

struct PriceTicks {
    std::array<double, maxTicks> values{};
    std::size_t count = 0;
    double step = 0;
};

// Round steps of 1, 2, 2.5, 5 or 10 times a power of ten, about n ticks from lo to hi.
PriceTicks priceTicks(std::size_t n, double lo, double hi);
// "2024-03-13 12:30 UTC" for bars shorter than a day, else "2024-03-13"; seconds clamped to
// 0..253402300799.
std::string timeLabel(std::int64_t unixSeconds, std::int64_t barDuration);

// Where the hover time box goes, worked out before the time labels that must avoid it.
struct HoverBox {
    double x = 0, y = 0, width = 0, inset = 0, textX = 0;
    std::string text;
};
std::optional<HoverBox> hoverBox(const chart_frame::Frame& frame);

void paintPriceAxis(const chart_frame::Frame& frame, const chart::State& state);
void paintTimeAxis(const chart_frame::Frame& frame, const std::optional<HoverBox>& box);
void paintHoverBox(const chart_frame::Frame& frame, const HoverBox& box);

} // namespace chart::chart_axes
