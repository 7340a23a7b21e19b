// Painting what studies computed: the line-series painter every per-bar line goes through (with
// its reduction to at most one bucket per point), overlay studies and Bollinger bands, the
// comparison series, the RSI and MACD sub-panes and the indicator failure text.
#pragma once

#include "chart/chart_frame.hpp"

#include <functional>
#include <optional>
#include <string>

namespace chart::study_draw {

using chart::DrawTool;
using chart::Scale;
using market::market_types::Bar;
using ui::Color32;

struct SeriesPen {
    double x = 0, y = 0;
    bool valid = false;
};

struct IndexedValue {
    std::size_t index = 0;
    double value = 0;
};

// The value of a series at a bar; NaN where the series has a gap.
using ValueAt = std::function<double(std::size_t)>;

using Extents = range_index::Pyramid<range_index::Extent>;

// Draws a series over the visible bars (one more each side) into the pane of `scale`, a bucket
// of bars per point keeping its first, lowest, highest and last value; gaps break the line. With
// the series' extents a bucket without gaps costs a few steps however many bars it holds.
void paintSeries(const chart_frame::Frame& frame, std::size_t count, const ValueAt& valueAt, Color32 color,
                 const Scale& scale, double lineWidth, const Extents* extents = nullptr);
// Connects up to four points from the pen, stopping at the reveal's line cut.
void paintEnvelope(const chart_frame::Frame& frame, std::span<const IndexedValue> points, SeriesPen& pen,
                   Color32 color, const Scale& scale, double lineWidth);

// The colour of the k-th study of the list.
Color32 studyColor(const ui::theme::Palette& palette, std::size_t k);

// The comparison's scale factor: the first visible bar whose close and the comparison close at
// or before its time are finite and non-zero fixes main close / comparison close.
std::optional<double> comparisonFactor(const chart_frame::Frame& frame,
                                       const chart::ComparisonCache& comparison);
// The comparison close at or before a time, if any.
std::optional<double> comparisonClose(std::span<const Bar> comparison, std::int64_t time);

void paintOverlays(const chart_frame::Frame& frame, const chart::State& state);
void paintComparison(const chart_frame::Frame& frame, const chart::State& state, double factor);
// The legend line of the comparison; bounded to 320 bytes.
std::string comparisonLabel(const chart_frame::Frame& frame, const chart::State& state,
                            std::optional<double> factor);
void paintSubPanes(const chart_frame::Frame& frame, const chart::State& state);
void paintOscillatorAxis(const chart_frame::Frame& frame, const Scale& scale, double x, double top);
void paintFailure(const chart_frame::Frame& frame, const chart::State& state);

} // namespace chart::study_draw
