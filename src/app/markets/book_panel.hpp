// The venue book panel: the public stream's order book of the drawn pane's security as a ladder,
// asks over bids around the spread row, under a header with the data network and its state and,
// in a book pane, the book-pressure strip.
#pragma once

#include <cstdint>
#include <string>

namespace app {
struct App;
}

namespace app::panes::book_panel {

// Draws into the current pane body; nothing without a pane, a known symbol or a venue contract.
void draw(App& app, double width, double height);

// The split of n ladder rows between asks and bids of the given counts: {asks, bids} drawn.
struct RowSplit {
    std::size_t asks = 0;
    std::size_t bids = 0;
};
RowSplit splitRows(std::size_t rows, std::size_t askCount, std::size_t bidCount);

} // namespace app::panes::book_panel
