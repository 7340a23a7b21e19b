// What the book and tape panes keep between frames: the ladder slots, each pane's pressure
// details toggle and each tape pane's state.
#pragma once

#include "app/panes/order_book.hpp"
#include "app/panes/trade_tape.hpp"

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
    // The last drawn watchlist's list height, points.
    double watchlistHeight = 0;
};

} // namespace app::panes
