// What a chart pane takes of the recorded order flow: the FlowView of its contract and the flow
// cursor's mark for each paint, and the hover cursor the pointer sets over a footprint cell.
#pragma once

#include "chart/chart.hpp"
#include "market/orderflow.hpp"
#include "workspace/pane.hpp"

namespace app {
struct App;
}

namespace app::panes::chart_flow {

// Fills `view` and hands it to the chart when the store belongs to the chart's contract on the
// market-data network; sets the chart's mark from the pane's flow cursor.
void prepare(App& app, const workspace::Pane& pane, chart::chart::State& state,
             market::orderflow::FlowView& view);

// Every pointer event on a chart pane, after the chart took the position: clears the pane's hover
// cursors, and on a move over a footprint cell sets a new one.
void flowPointer(App& app, const workspace::Pane& pane, chart::chart::State& state, ui::PointerKind kind);

} // namespace app::panes::chart_flow
