// The Market data section of the settings window: which network the public market data comes
// from (the same choice, and so the same ids, as the crypto panes' public data environment) and
// how the feed and the market monitors are doing.
#pragma once

namespace app {
struct App;
}

namespace app::market_data_section {

// Draws the section's body at (x, y) of the settings pane, layout units, `width` wide, and
// declares its controls. Answers the height it took.
double drawMarketDataSection(App& app, double x, double y, double width);

} // namespace app::market_data_section
