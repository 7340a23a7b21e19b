// The layout of one painted chart frame, worked out before anything is drawn and shared by the
// layers: plot and pane geometry, the visible bar range, the price mapping and the reveal.
#pragma once

#include "chart/canvas.hpp"
#include "chart/chart.hpp"
#include "ui/theme.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace chart::chart_frame {

using chart::Scale;
using market::market_types::Bar;

struct Frame {
    canvas::Canvas canvas;
    ui::theme::Palette palette;

    double plotWidth = 1;
    double plotTop = 0;
    double plotHeight = 1;
    double priceHeight = 1;
    double subHeight = 0;
    std::size_t subCount = 0;

    double first = 0;
    double visible = 1;
    std::span<const Bar> bars;
    std::size_t firstIndex = 0; // first visible bar
    std::size_t endIndex = 0;   // one past the last visible bar
    std::size_t bucket = 1;     // bars per drawn bucket: at most one bucket per point
    std::size_t legendBar = 0;
    bool hovering = false;
    double crosshairY = 0;
    std::int64_t barDuration = 86400; // the smallest step between visible bars
    Scale scale;                      // of the price pane
    double lowestShown = 0;           // the lowest price of the visible bars
    const chart::BarIndex* index = nullptr;

    // The summary of bars [first, end).
    range_index::BarNode barsIn(std::size_t first, std::size_t end) const {
        return index->bars.query(first, end, [&](std::size_t i) { return range_index::barLeaf(bars, i); });
    }

    double revealProgress = 1;
    double cutoff = 0;  // reveal front in bar positions; infinite when done
    double lineCut = 0; // where series lines stop during the reveal
    double soft = 2;    // width of the reveal's soft edge, bar positions

    double plotRight() const { return chart::plotLeft + plotWidth; }
    double plotBottom() const { return plotTop + plotHeight; }
    double priceBottom() const { return plotTop + priceHeight; }
    double spacing() const { return plotWidth / visible; }
    // The centre x of a bar position.
    double x(double index) const { return chart::plotLeft + plotWidth * (index - first + 0.5) / visible; }
    // The reveal factor of a bar or bucket with mid index m: 0 ahead of the front, 1 behind it.
    double reveal(double mid) const {
        if (!(cutoff < std::numeric_limits<double>::infinity())) return 1;
        const double t = std::clamp((cutoff - mid) / soft, 0.0, 1.0);
        return 1 - (1 - t) * (1 - t) * (1 - t);
    }
};

} // namespace chart::chart_frame
