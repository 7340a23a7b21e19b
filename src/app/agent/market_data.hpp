// The agent's read of a news or yield-curve pane: what the panel shows and where it came from,
// without moving focus or starting a request.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::rpc {

// "pane_id" optional; `MarketPanelNotVisible` when the pane is not a market panel.
base::Result<const char*> rpcMarketData(App& app, const json::Value& arguments);

} // namespace app::rpc
