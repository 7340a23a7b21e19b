// The order book ladder's pieces: the memory of the levels last painted per book (so a level that
// appears or changes flashes once), one side's rows with their depth bars, and the book-pressure
// strip that the book and tape panes draw above their contents.
#pragma once

#include "app/input/actions.hpp"
#include "app/shell/render.hpp"
#include "market/book_pressure.hpp"
#include "trading/crypto_model/book.hpp"
#include "ui/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {
struct App;
}

namespace app::panes::order_book {

using trading::crypto_model::BookLevel;

inline constexpr std::size_t maxLevels = trading::crypto_model::maxBookLevels, paintSlots = 80,
                             maxKeyBytes = 159;
inline constexpr double flashSeconds = 0.35;
// Pane-local ids of the book and tape panes.
inline constexpr ui::ActionId pressureDetailsAction = actions::range::orderBook.first,
                              returnLiveAction = actions::range::orderBook.first + 1;
// The heights drawPressure answers.
inline constexpr double stripHeight = 46, detailedStripHeight = 130;
// The book and tape panes' left margin, in points, where the pressure strip and the ladder's depth
// bars start; the ladder's prices start at priceLeft. The size column ends at sizeEndShare of the
// ladder's width and the total column at its whole width, each columnOverhang further right.
inline constexpr double bodyLeft = 12, priceLeft = 18, sizeEndShare = 0.67, columnOverhang = 6;
// The ladder's text: levels in a narrow and a wide ladder, and the column heads.
inline constexpr double narrowLevelSize = 10, levelSize = 11, columnHeadSize = 9;

// One side as last observed, best level first.
struct Side {
    std::array<BookLevel, maxLevels> levels{};
    // Media-clock seconds at which each level appeared or changed; 0: no flash.
    std::array<double, maxLevels> changed{};
    std::size_t count = 0;

    // Becomes a copy of the book side; a level keeps its time when one of the old levels has the
    // same price and size texts, else gets `now` (0 with reset, so a fresh slot never flashes).
    void observe(std::span<const BookLevel> side, bool reset, double now);
};

struct BookPaint {
    std::string key; // at most 159 bytes; empty: keyless
    double lastPainted = 0;
    Side bids;
    Side asks;
};

// The ladder slots, at most 80, kept for the whole process. A slot is made when a book is first
// painted, in room kept for all 80 from the first, so that a slot never moves and a program that
// shows no book holds none.
struct Paints {
    std::vector<BookPaint> slots;

    // The slot painting `key`; otherwise the least recently painted one, cleared and keyed (a key
    // that is not valid text of at most 159 bytes leaves it keyless). `fresh` tells the caller to
    // observe with reset.
    BookPaint& lookup(std::string_view key, bool& fresh);
};

// One side's block of rows from `top`: asks run from the deepest shown level down to the best.
void rows(App& app, render::FlashState& flash, const Side& side, std::span<const double> cumulative,
          bool asks, double maximum, double top, double width, double rowHeight);

// The strip's height: 0 (too small), 46 or 130 (details shown).
double drawPressure(App& app, ui::PaneId pane, const market::book_pressure::PressureReport& report,
                    double top, double width, double height);

// "Bid liquidity +$1200 / −$300", or the label and "—" without a comparable pair.
std::string liquidityText(std::string_view label, const market::book_pressure::PressureDetails& details);

// A number with 8 fraction digits, trailing zeros and then a trailing point removed.
std::string compactNumber(double value);
// Plain decimal rounded to `digits` fraction digits, without grouping.
std::string plainNumber(double value, int digits);

// Whether the pane's pressure details are shown (the toggle of 14920, forgotten with the
// workspace it was made in).
bool detailsShown(const App& app, ui::PaneId pane);
void toggleDetails(App& app, ui::PaneId pane);

} // namespace app::panes::order_book
