// What the book, tape and watchlist panes keep between frames: the ladder slots, each pane's
// pressure details toggle, each tape pane's state, and the watchlist's hover and side panel.
#pragma once

#include "app/markets/order_book.hpp"
#include "app/markets/trade_tape.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "market/watchlist_table.hpp"

#include <cstdint>
#include <vector>

namespace app::panes {

struct DetailsFlag {
    ui::PaneId pane = 0;
    // The WorkspaceGeneration of the last toggle: a replaced workspace hides the details again.
    std::uint64_t generation = 0;
    bool shown = false;
};

struct State {
    order_book::Paints paints;
    std::vector<DetailsFlag> details;
    trade_tape::Pool tapes;
    // The watchlist table under the pointer, and the side panel's own scroll.
    market::watchlist_ui::Hover watchlistHover;
    watchlist_panel::SidePanel sidePanel;
};

} // namespace app::panes
