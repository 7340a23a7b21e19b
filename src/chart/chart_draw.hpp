// The chart painter: one chart pane per call, in a single immediate-mode pass that visits only the
// visible bars, reduced to at most one bucket per point of plot width.
#pragma once

#include "chart/chart.hpp"
#include "chart/chart_frame.hpp"
#include "ui/context.hpp"

#include <memory>

namespace chart::chart_draw {

using chart::DrawTool;
using chart::Scale;
using market::market_types::Bar;
using ui::Color32;

// Paints the chart into the current drawing origin (the pane body, layout units) and updates the
// state: frame synchronisation, studies, reveal, price scale and smoothing, then the layers in
// their fixed order. The caller asks for a redraw 16 ms later when needs frame is set.
void draw(ui::Context& context, chart::State& state,
          const std::shared_ptr<const history::series::Series>& series, double paneWidth, double paneHeight);

// A drawing and, when selected, its handles (trendline ends) in the drawing's colours.
void paintDrawing(const chart_frame::Frame& frame, const chart::State& state,
                  const chart_drawings::Drawing& drawing, bool selected);

} // namespace chart::chart_draw
