// The footprint of a chart: each visible bar split into price rows of recorded sell and buy
// volume, 3:1 imbalances marked, with the coverage of each column; and the hit test that turns a
// pointer over a cell into an inspection window.
#pragma once

#include "base/result.hpp"
#include "market/market_types.hpp"
#include "market/orderflow.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace chart::chart_footprint {

inline constexpr std::size_t maxColumns = 128;
inline constexpr std::size_t maxCells = 2048;
inline constexpr std::size_t indexSlots = 4096;
inline constexpr std::size_t usedTrades = 2048;
inline constexpr std::size_t keptGaps = 16;
// Rows of at least this many points each; at most 32 rows over the price pane.
inline constexpr double rowPoints = 18;
inline constexpr std::size_t maxRows = 32;
// One side at or below a third of the other is an imbalance.
inline constexpr double imbalanceRatio = 3;

enum class Coverage : std::uint8_t { unknown, partial, complete };

struct Column {
    std::uint64_t bar = 0;
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    double buy = 0;
    double sell = 0;
    std::uint64_t trades = 0;
    std::uint64_t cellStart = 0;
    std::uint64_t cellCount = 0;
    Coverage coverage = Coverage::unknown;
};

struct Cell {
    std::uint64_t bar = 0;
    double price_low = 0;
    double price_high = 0;
    double buy = 0;
    double sell = 0;
    std::uint64_t trades = 0;
    bool buyImbalance = false;
    bool sellImbalance = false;
};

// What the builder reads of the chart.
struct Config {
    double first = 0;   // fractional index of the first visible bar
    double visible = 0; // visible bar count
    std::int64_t intervalSeconds = 0;
    double scaleLow = 0;
    double scaleHigh = 0;
    double priceHeight = 0; // points
};

struct Footprint {
    std::vector<Column> columns;
    std::vector<Cell> cells; // by bar, then price
    std::uint64_t firstBar = 0;
    std::uint64_t barCount = 0;
    std::uint64_t interval_ms = 0;
    double priceStep = 0;
    std::optional<double> priceLow;
    std::optional<double> priceHigh;
    std::string contract;
    bool network = false;
    std::vector<market::orderflow::Gap> gaps; // the newest 16, oldest first
    std::uint64_t now_ms = 0;
    bool truncated = false;
    std::uint64_t unassigned = 0;

    std::span<const Cell> cellsOf(const Column& column) const {
        return std::span<const Cell>{cells}.subspan(column.cellStart, column.cellCount);
    }
};

// Errors: `InvalidFootprintConfig`, `InvalidFootprintBars`, `InvalidFootprintPriceStep`,
// `FootprintCapacityExceeded`, `FootprintVolumeOverflow`.
base::Result<Footprint> build(const Config& config, std::span<const market::market_types::Bar> bars,
                              const market::orderflow::FlowView& view);

// The plot the footprint is drawn in, points.
struct Plot {
    double left = 0, top = 0, width = 0, height = 0;
    double first = 0, visible = 0;
};

struct Hit {
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::uint64_t selected_ms = 0;
    double price_low = 0;
    double price_high = 0;
    std::uint64_t tid = 0;
};

// `rowY` maps a price to y. None off the cells, within 2 points of a column's centre, or with
// columns narrower than 4 points.
template <typename RowY>
std::optional<Hit> hit(const Footprint& footprint, const Plot& plot, const market::orderflow::FlowView& view,
                       double x, double y, RowY&& rowY);

// The half-cell layout of a column of pixel width `columnWidth`.
struct ColumnGeometry {
    double width = 0; // min(c × 0.94, 150)
    double half = 0;  // each side's width, 4 points left free in the middle
};
ColumnGeometry geometry(double columnWidth);
inline constexpr double minColumnPoints = 4;
inline constexpr double centreGap = 2;

// The volume as a cell writes it: "—" at or below 0, "5e-3" below 0.1, one decimal below 10,
// none below 1000, then k, m, b or t.
std::string volumeText(double volume);

std::optional<Hit> pickTrade(const Footprint& footprint, const Column& column, const Cell& cell,
                             bool sellSide, const market::orderflow::FlowView& view);

template <typename RowY>
std::optional<Hit> hit(const Footprint& footprint, const Plot& plot, const market::orderflow::FlowView& view,
                       double x, double y, RowY&& rowY) {
    if (footprint.network != view.network || footprint.contract != view.contract) return std::nullopt;
    if (!std::isfinite(x) || !std::isfinite(y) || !(plot.visible > 0) || !(plot.width > 0))
        return std::nullopt;
    if (x < plot.left || x >= plot.left + plot.width || y < plot.top || y >= plot.top + plot.height)
        return std::nullopt;
    const double c = plot.width / plot.visible;
    if (c < minColumnPoints) return std::nullopt;
    const double w = geometry(c).width;
    for (const Column& column : footprint.columns) {
        const double centre =
            plot.left + plot.width * ((static_cast<double>(column.bar) - plot.first + 0.5) / plot.visible);
        if (x < centre - w / 2 || x >= centre + w / 2 || std::abs(x - centre) < centreGap) continue;
        for (const Cell& cell : footprint.cellsOf(column)) {
            const double top = rowY(cell.price_high);
            const double bottom = rowY(cell.price_low);
            if (top <= y && y < bottom - 1) return pickTrade(footprint, column, cell, x < centre, view);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace chart::chart_footprint
