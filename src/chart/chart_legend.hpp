// The legend over the top-left corner of the price pane (security, the legend bar's prices,
// change and volume, then the overlay studies' values and the comparison line), the price text
// every chart label uses, and the chart header's interval and chart-type segment rows.
#pragma once

#include "boundary/action_offsets.hpp"
#include "chart/chart_frame.hpp"
#include "ui/context.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace chart::chart_legend {

using chart::DrawTool;
using chart::Scale;
using market::market_types::Bar;
using ui::Color32;

// The price with the market's decimals (at most 8), else 2, 4 or 6 by its size; "—" when it
// cannot be formatted.
std::string priceText(const chart::State& state, double value);
// Draws a price in the monospaced face, left-aligned at x or ending at x.
enum class Align : bool { left, right };
void paintPrice(const chart_frame::Frame& frame, const chart::State& state, ui::Weight weight, Color32 color,
                Align align, double x, double y, double size, double value);

// "Vol " texts: 2.50B, 1.50M, 1.5K, 999.
std::string volumeText(double volume);

// Places legend tokens left to right in rows, around the width the pane reserves at the right of
// its first two rows.
struct LegendFlow {
    double available = 0;
    double reserved = 0;
    double rowHeight = 0;
    double cursor = 5;
    std::size_t row = 0;
};
void legendToken(const chart_frame::Frame& frame, LegendFlow& flow, Color32 color, std::string_view text,
                 double originX, double originY);

// The whole legend: tokens, study labels and the comparison label.
void paintLegend(const chart_frame::Frame& frame, const chart::State& state,
                 std::optional<double> comparisonFactor);

// ---- Header ---------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 9> intervalLabels = {"1m", "5m", "15m", "30m", "1H",
                                                                   "4H", "1D", "1W",  "1M"};
inline constexpr std::array<std::string_view, 4> typeLabels = {"Candles", "Bars", "Line", "Area"};
inline constexpr ui::ActionId intervalActions = action_range::intervals.first;
inline constexpr ui::ActionId chartTypeActions = action_range::id(action_range::ChartView::firstChartType);

// The nine interval widths, then the four chart-type widths: measured width + 12.
using HeaderWidths = std::array<double, intervalLabels.size() + typeLabels.size()>;
HeaderWidths refreshMeasurements();

struct HeaderLayout {
    double titleWidth = 0;
    double widthLeft = 0;
    bool segmentsFit = false;
};
HeaderLayout layout(const HeaderWidths& widths, std::size_t tabCount, bool wantsSegments, double headerWidth);

// One row of segments with a native control for each (ActionId base + index); returns the x
// after the row. Coordinates are the pane's layout units.
double segments(ui::Context& context, ui::ActionId base, std::span<const std::string_view> labels,
                std::span<const double> widths, std::size_t selected, double x, double y, double height);

} // namespace chart::chart_legend
