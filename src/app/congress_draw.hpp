// The congress pane's body: the disclosure run's status with its refresh or stop control, the
// Senate terms while a run waits for them, and the newest disclosed trades.
#pragma once

#include "congress/congress.hpp"

#include <cstdint>

namespace app {
struct App;
}

namespace app::congress_draw {

// The rows the pane shows, read again only when the store changed or more rows fit.
struct FeedCache {
    std::uint64_t storeRevision = 0;
    std::uint64_t generation = 0;
    std::int64_t limit = 0;
    bool loaded = false;
    congress::Rows<congress::TradeRow> rows;
    // Database reads, for the frame-cost measurements.
    std::uint64_t reads = 0;
};

void draw(App& app, double width, double height);

} // namespace app::congress_draw
