// The chart settings a pane keeps in the workspace document's "chart" object: chart type, scale and
// overlay switches, indicator flags, the study list, the VWAP anchor and the drawings. The pane
// record adds its own members ("show_trade_bubbles", "compare") to the same object.
#pragma once

#include "base/result.hpp"
#include "chart/chart.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace chart::chart_document {

using base::Error;
using base::Result;

// Writes the chart's members into the object the caller has opened.
void writeMembers(json::Writer& writer, const chart::State& state);
// Reads the chart's members of a "chart" object into the state; absent members keep their
// values, unknown ones are ignored. A stored study list is validated and set as setStudies does.
// On any error (the record reader's, or the study list's) the state is unchanged.
Result<void> read(const json::Value& chart, chart::State& state);

} // namespace chart::chart_document
