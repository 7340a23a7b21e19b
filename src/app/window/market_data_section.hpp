// The Market data section of the settings window: which network the public market data comes
// from (a choice raising 16060 for testnet and 16061 for live through the action dispatcher) and
// how the feed and the market monitors are doing.
#pragma once

#include "app/crypto/action_ids.hpp"

namespace app {
struct App;
}

namespace app::market_data_section {

inline constexpr int testnetAction = crypto::id::dataTestnet;
inline constexpr int liveAction = crypto::id::dataLive;

// Draws the section's body at (x, y) of the settings pane, layout units, `width` wide, and
// declares its controls. Answers the height it took.
double drawMarketDataSection(App& app, double x, double y, double width);

} // namespace app::market_data_section
