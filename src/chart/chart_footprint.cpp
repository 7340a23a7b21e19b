#include "chart/chart_footprint.hpp"

#include "base/clock_units.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace chart::chart_footprint {
namespace {

using base::Error;
using base::fail;
using base::clock_units::msPerSecond;
using market::orderflow::FlowView;
using market::orderflow::Gap;
using market::orderflow::Trade;

constexpr std::int64_t lastSecond = 253402300799;
// A row within this relative distance of a whole number is that number.
const double rowTolerance = std::ldexp(1.0, -49);
const double rowLimit = std::ldexp(1.0, 53);
constexpr std::uint64_t hashMultiplier = 0x9E3779B97F4A7C15ull;

// Rounded up to 1, 2 or 5 times a power of ten.
double roundStep(double step) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double ratio = step / magnitude;
    const double nice = ratio <= 1 ? 1 : ratio <= 2 ? 2 : ratio <= 5 ? 5 : 10;
    return magnitude * nice;
}

bool usable(const Trade& trade, std::uint64_t now) {
    return trade.time <= now && std::isfinite(trade.price) && std::isfinite(trade.size) && trade.price > 0 &&
           trade.size > 0;
}

Coverage columnCoverage(const Column& column, const FlowView& view, std::optional<std::uint64_t> edge,
                        std::uint64_t now) {
    const std::uint64_t from = std::max(edge.value_or(0), view.started_ms);
    if (column.from_ms >= now || view.started_ms == 0 || from >= column.to_ms) return Coverage::unknown;
    bool partial = column.from_ms < from || column.to_ms > now || (edge && column.from_ms == *edge);
    for (std::size_t i = 0; i < view.gapCount(); ++i) {
        const Gap& gap = (*view.gaps)[i];
        const std::uint64_t end = gap.open() ? now + 1 : gap.end;
        if (gap.start <= column.from_ms && end >= column.to_ms) return Coverage::unknown;
        if (gap.start < column.to_ms && end > column.from_ms) partial = true;
    }
    if (view.dropped_gaps > 0 &&
        (view.gapCount() == 0 || (*view.gaps)[0].open() || (*view.gaps)[0].end - 1 >= column.from_ms))
        partial = true;
    return partial ? Coverage::partial : Coverage::complete;
}

bool addTo(double& sum, double size) {
    sum += size;
    return std::isfinite(sum);
}

} // namespace

ColumnGeometry geometry(double columnWidth) {
    const double width = std::min(columnWidth * 0.94, 150.0);
    return {width, std::max((width - 4) * 0.5, 0.0)};
}

base::Result<Footprint> build(const Config& config, std::span<const market::market_types::Bar> bars,
                              const FlowView& view) {
    if (!std::isfinite(config.first) || !std::isfinite(config.visible) || !(config.visible > 0) ||
        config.intervalSeconds < 1 || config.intervalSeconds > lastSecond)
        return fail(Error::InvalidFootprintConfig);
    const double count = static_cast<double>(bars.size());
    std::size_t first = static_cast<std::size_t>(std::clamp(std::floor(config.first), 0.0, count));
    const std::size_t end =
        static_cast<std::size_t>(std::clamp(std::ceil(config.first + config.visible), 0.0, count));
    first = std::min(first, end);
    const bool tooMany = end - first > maxColumns;
    if (tooMany) first = end - maxColumns;

    if (!std::isfinite(config.scaleLow) || !std::isfinite(config.scaleHigh) ||
        !(config.scaleLow < config.scaleHigh))
        return fail(Error::InvalidFootprintConfig);
    double step = 1;
    if (std::isfinite(config.priceHeight)) {
        const double rows =
            std::clamp(std::floor(config.priceHeight / rowPoints), 1.0, static_cast<double>(maxRows));
        step = roundStep((config.scaleHigh - config.scaleLow) / rows);
    }

    Footprint footprint;
    footprint.firstBar = first;
    footprint.barCount = end - first;
    footprint.interval_ms = static_cast<std::uint64_t>(config.intervalSeconds) * msPerSecond;
    footprint.priceStep = step;
    footprint.priceLow = config.scaleLow;
    footprint.priceHigh = config.scaleHigh;
    footprint.contract = std::string{view.contract};
    footprint.network = view.network;
    footprint.now_ms = view.as_of_ms;
    const std::size_t gapCount = view.gapCount();
    for (std::size_t i = gapCount > keptGaps ? gapCount - keptGaps : 0; i < gapCount; ++i)
        footprint.gaps.push_back((*view.gaps)[i]);
    const std::uint64_t now = view.as_of_ms;

    const std::size_t total = view.trades.size();
    const std::size_t firstTrade = total > usedTrades ? total - usedTrades : 0;
    std::optional<std::uint64_t> edge;
    if ((total > usedTrades || view.dropped_trades > 0) && firstTrade < total)
        edge = view.trades[firstTrade].time;

    footprint.columns.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
        const std::int64_t time = bars[i].time;
        if (time < 0 || time > lastSecond || (i + 1 < bars.size() && bars[i + 1].time <= time))
            return fail(Error::InvalidFootprintBars);
        Column column;
        column.bar = i;
        column.from_ms = static_cast<std::uint64_t>(time) * msPerSecond;
        column.to_ms = column.from_ms + footprint.interval_ms;
        if (i + 1 < bars.size())
            column.to_ms = std::min(column.to_ms, static_cast<std::uint64_t>(bars[i + 1].time) * msPerSecond);
        column.coverage = columnCoverage(column, view, edge, now);
        footprint.columns.push_back(column);
    }

    // Cells found through an open-addressed index of bar and row; their order comes from the sort.
    std::array<std::int32_t, indexSlots> index;
    index.fill(-1);
    std::vector<std::int64_t> rows;
    footprint.cells.reserve(std::min<std::size_t>(maxCells, 256));
    for (std::size_t t = firstTrade; t < total && !footprint.columns.empty(); ++t) {
        const Trade& trade = view.trades[t];
        if (!usable(trade, now)) continue;
        const auto after =
            std::upper_bound(footprint.columns.begin(), footprint.columns.end(), trade.time,
                             [](std::uint64_t time, const Column& c) { return time < c.from_ms; });
        if (after == footprint.columns.begin()) continue;
        Column& column = *(after - 1);
        if (trade.time >= column.to_ms) {
            if (after != footprint.columns.end()) ++footprint.unassigned;
            continue;
        }
        const double exact = trade.price / step;
        const double nearest = std::round(exact);
        const double row = std::abs(exact - nearest) <= std::max(std::abs(nearest), 1.0) * rowTolerance
                               ? nearest
                               : std::floor(exact);
        const double low = row * step;
        if (!std::isfinite(row) || !(row < rowLimit) || !(low + step > low))
            return fail(Error::InvalidFootprintPriceStep);
        const auto rowKey = static_cast<std::int64_t>(row);
        std::uint64_t slot =
            ((column.bar * hashMultiplier) ^ (static_cast<std::uint64_t>(rowKey) * 0xC2B2AE3D27D4EB4Full)) %
            indexSlots;
        Cell* cell = nullptr;
        while (index[slot] >= 0) {
            Cell& held = footprint.cells[static_cast<std::size_t>(index[slot])];
            if (held.bar == column.bar && rows[static_cast<std::size_t>(index[slot])] == rowKey) {
                cell = &held;
                break;
            }
            slot = (slot + 1) % indexSlots;
        }
        if (!cell) {
            if (footprint.cells.size() == maxCells) return fail(Error::FootprintCapacityExceeded);
            index[slot] = static_cast<std::int32_t>(footprint.cells.size());
            footprint.cells.push_back({.bar = column.bar, .price_low = low, .price_high = low + step});
            rows.push_back(rowKey);
            cell = &footprint.cells.back();
        }
        double& cellSide = trade.sell ? cell->sell : cell->buy;
        double& columnSide = trade.sell ? column.sell : column.buy;
        if (!addTo(cellSide, trade.size) || !addTo(columnSide, trade.size) || cell->trades == UINT64_MAX ||
            column.trades == UINT64_MAX)
            return fail(Error::FootprintVolumeOverflow);
        ++cell->trades;
        ++column.trades;
        if (column.coverage == Coverage::unknown) column.coverage = Coverage::partial;
    }

    std::stable_sort(footprint.cells.begin(), footprint.cells.end(), [](const Cell& a, const Cell& b) {
        return a.bar != b.bar ? a.bar < b.bar : a.price_low < b.price_low;
    });
    std::size_t at = 0;
    for (Column& column : footprint.columns) {
        column.cellStart = at;
        while (at < footprint.cells.size() && footprint.cells[at].bar == column.bar) ++at;
        column.cellCount = at - column.cellStart;
    }
    for (Cell& cell : footprint.cells) {
        if (!(cell.buy > 0 && cell.sell > 0)) continue;
        cell.buyImbalance = cell.sell <= cell.buy / imbalanceRatio;
        cell.sellImbalance = cell.buy <= cell.sell / imbalanceRatio;
    }
    footprint.truncated = view.dropped_trades > 0 || view.dropped_gaps > 0 || tooMany ||
                          gapCount > keptGaps || total > usedTrades;
    return footprint;
}

std::optional<Hit> pickTrade(const Footprint&, const Column& column, const Cell& cell, bool sellSide,
                             const FlowView& view) {
    const std::size_t total = view.trades.size();
    const Trade* best = nullptr;
    for (std::size_t t = total > usedTrades ? total - usedTrades : 0; t < total; ++t) {
        const Trade& trade = view.trades[t];
        if (trade.sell != sellSide || !usable(trade, view.as_of_ms)) continue;
        if (trade.time < column.from_ms || trade.time >= column.to_ms) continue;
        if (trade.price < cell.price_low || trade.price >= cell.price_high) continue;
        if (!best || trade.time > best->time || (trade.time == best->time && trade.tid > best->tid))
            best = &trade;
    }
    if (!best) return std::nullopt;
    return Hit{column.from_ms, column.to_ms, best->time, cell.price_low, cell.price_high, best->tid};
}

std::string volumeText(double volume) {
    if (!(volume > 0) || !std::isfinite(volume)) return "\u2014";
    if (volume < 0.1) {
        int exponent = static_cast<int>(std::floor(std::log10(volume)));
        long mantissa = std::lround(volume / std::pow(10.0, exponent));
        if (mantissa >= 10) {
            mantissa /= 10;
            ++exponent;
        }
        return fmt::format("{}e{}", mantissa, exponent);
    }
    if (volume < 10) return fmt::format("{:.1f}", volume);
    if (volume < 1000) return fmt::format("{:.0f}", volume);
    constexpr std::pair<double, const char*> units[] = {{1e12, "t"}, {1e9, "b"}, {1e6, "m"}, {1e3, "k"}};
    for (const auto& [divisor, suffix] : units) {
        if (volume < divisor) continue;
        const double value = volume / divisor;
        return fmt::format("{:.{}f}{}", value, value < 10 ? 1 : 0, suffix);
    }
    return "\u2014";
}

} // namespace chart::chart_footprint
