// The `bars` agent method: the candles a chart pane has loaded, one page at a time, with where
// they came from, the chart's range and interval, its venue paging and its last history failure.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::rpc {

inline constexpr double maxBarsOffset = 10'000'000;
inline constexpr double maxBarsLimit = 2000;

// "pane_id" (optional), "offset" (default 0, whole, 0 to 10,000,000), "limit" (default 200, whole,
// 1 to 2000). `ChartNotVisible`, `InvalidPagination`, and the pane and number readers' errors.
base::Result<const char*> rpcBars(App& app, const json::Value& arguments);

} // namespace app::rpc
