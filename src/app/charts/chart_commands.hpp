// The command language's chart functions on the bound chart: chart types, studies, display flags,
// the comparison, drawing tools, deletion, escape and the view reset. Each is a handler of the
// executor's function table, run after the chart pane was opened or focused and bound.
#pragma once

#include "base/result.hpp"
#include "command/command.hpp"

namespace app {
struct App;
}

namespace app::chart_commands {

using command::ParsedCommand;

// CANDLES, OHLC, LINE, AREA.
base::Result<void> chartType(App& app, const ParsedCommand& command);
// SMA, EMA, VWAP, BB, RSI, MACD with their arguments: toggled on the chart.
base::Result<void> study(App& app, const ParsedCommand& command);
// VOLUME, HEATMAP, VPROFILE, DELTA, LOG, MAGNET, FOOTPRINT: toggled.
base::Result<void> flag(App& app, const ParsedCommand& command);
// CLEAR removes the studies; CLEAR DRAWINGS (any word starting "draw") the drawings.
base::Result<void> clear(App& app, const ParsedCommand& command);
// CMP with a security sets the comparison; CMP, CMP OFF and CMP NONE remove it.
// `UnknownComparison`, and the errors of reading the security.
base::Result<void> compare(App& app, const ParsedCommand& command);
// TREND, HL, VL, FIB arm a drawing tool.
base::Result<void> tool(App& app, const ParsedCommand& command);
// DELETE removes the selected drawing.
base::Result<void> deleteDrawing(App& app, const ParsedCommand& command);
// ESC disarms the drawing tool of a bound chart.
base::Result<void> escape(App& app, const ParsedCommand& command);
// FIT resets the view.
base::Result<void> fit(App& app, const ParsedCommand& command);

} // namespace app::chart_commands
