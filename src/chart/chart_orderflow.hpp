// The chart's order-flow layers over the recorded public flow of its contract: the liquidity
// heatmap, the executed volume profile, the footprint cells, the CVD sub-pane, the status label
// and the inspection overlay of a flow cursor, all derived from the FlowView of each paint.
#pragma once

#include "chart/chart.hpp"
#include "chart/chart_footprint.hpp"
#include "chart/chart_frame.hpp"
#include "market/orderflow.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace chart::chart_orderflow {

inline constexpr std::size_t maxHeatmapBuckets = 512;
inline constexpr std::size_t profileBuckets = 32;
inline constexpr std::size_t maxDeltaPoints = 2048;

// Times to x over the chart's bars: a bar's start maps to the centre of its slot, and times
// between bars advance linearly within the slot.
struct Projection {
    std::span<const market::market_types::Bar> bars;
    double first = 0;
    double visible = 1;
    double barMs = 60000; // the chart's bar interval, for the last bar
    double left = chart::plotLeft;
    double top = 0, width = 1, height = 1;
    double low = 0, high = 1;
    bool log = false;

    double timeX(std::uint64_t ms) const;
    double y(double price) const;
    // x of `ms` in the slot of bar `index`, the bar whose start is the last at or before it.
    double slotX(std::size_t index, double ms) const;
};

// timeX for times that mostly come in increasing order, as the stores keep them: each bar is
// found by stepping on from the last one, and a time earlier than the last asked for searches
// again. The same x as timeX.
class TimeWalk {
public:
    explicit TimeWalk(const Projection& projection) : p_(projection) {}
    double x(std::uint64_t ms);

private:
    const Projection& p_;
    std::size_t index_ = 0;
    std::optional<std::uint64_t> last_;
};

Projection projection(const chart_frame::Frame& frame, const chart::State& state);

// The footprint of the chart over the view, with the chart's interval.
base::Result<chart_footprint::Footprint> footprintData(const chart::State& state,
                                                       std::span<const market::market_types::Bar> bars,
                                                       const market::orderflow::FlowView& view);
// The cell under the chart's pointer, for the hover cursor.
std::optional<chart_footprint::Hit> footprintHover(const chart::State& state,
                                                   std::span<const market::market_types::Bar> bars,
                                                   const market::orderflow::FlowView& view);

// Whether the layers reserve the CVD sub-pane.
inline std::size_t deltaPanes(const chart::State& state) { return state.showDelta ? 1 : 0; }

// The footprint a paint draws and labels, built again only when what it is built from changed
// since the last frame: none unless the footprint is on and a FlowView exists. Held by the state's
// cache until the next frame.
const base::Result<chart_footprint::Footprint>*
frameFootprint(chart::State& state, std::span<const market::market_types::Bar> bars);

// The layers under the price series, inside the price pane's clip: heatmap and profile.
// The heatmap's buckets and the profile's sums are placed again only when the flow, the bars or
// the view they read changed.
void paintPrice(const chart_frame::Frame& frame, chart::State& state);
// The footprint cells, above the price series, inside the price pane's clip.
void paintFootprintCells(const chart_frame::Frame& frame, const chart::State& state,
                         const base::Result<chart_footprint::Footprint>* footprint);
// The bars the footprint draws a column for this frame, as indices of the chart's bars; empty when
// the columns are too narrow to draw.
std::vector<std::uint64_t> footprintBars(const chart_frame::Frame& frame, const chart::State& state,
                                         const base::Result<chart_footprint::Footprint>* footprint);
// The CVD sub-pane at `top`.
// The sums are placed again only when the flow, the bars or the horizontal view changed.
void paintDelta(const chart_frame::Frame& frame, chart::State& state, double top);
// The flow status label, inside the price pane; none while an inspection overlay is shown.
void paintLabels(const chart_frame::Frame& frame, const chart::State& state,
                 const base::Result<chart_footprint::Footprint>* footprint);
// The inspection overlay of the flow cursor that applies, the last layer of the plot.
void paintInspectionOverlay(const chart_frame::Frame& frame, const chart::State& state);

} // namespace chart::chart_orderflow
