// The agent's settings of the live panes, set by name: the heatmap, radar and funding panes'
// "live." and "radar." settings, a volatility pane's "volatility." settings and a chart's
// footprint.
#pragma once

#include "base/result.hpp"

#include <string_view>

namespace app {
struct App;
}

namespace app::rpc::live {

// Sets one setting of the focused pane. False for a name outside those families, which is then
// another setter's. `NoFocusedPane`; `ChartNotVisible`, `VolatilityPaneRequired` or
// `LiveMarketPaneRequired` for a pane of the wrong kind; `UnknownField`; and the value's own
// errors.
base::Result<bool> liveField(App& app, std::string_view name, std::string_view value);

// "true" or "false", else `InvalidBoolean`.
base::Result<bool> liveBoolean(std::string_view value);

} // namespace app::rpc::live
