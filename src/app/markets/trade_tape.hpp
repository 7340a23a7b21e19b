// The trade tape pane: one contract's public trades, newest first, under the book-pressure strip.
// It shows the live trades the public stream records, or a frozen copy taken when the user paused
// it. Each tape pane keeps a TapeState in a pane-keyed pool.
#pragma once

#include "app/input/actions.hpp"
#include "market/book_pressure.hpp"
#include "market/orderflow.hpp"
#include "ui/types.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {
struct App;
}

namespace app::panes::trade_tape {

inline constexpr ui::ActionId pauseAction = actions::range::tradeTape.first;
inline constexpr double rowHeight = 23;
inline constexpr double initialRowsTop = 68;
inline constexpr std::size_t maxContractBytes = 95;

struct TapeState {
    std::uint64_t security = 0;
    bool valid = false;
    std::uint64_t generation = 0;
    double rowsTop = initialRowsTop;
    // The frozen report's contract is this state's copy, re-pointed whenever it is read.
    std::optional<market::book_pressure::PressureReport> frozenReport;
    std::string frozenContract;
    std::vector<market::orderflow::Trade> frozenTrades;
    bool liveNetwork = false;
    bool paused = false;
    // Rows scrolled, points.
    double offset = 0;
};

struct Slot {
    ui::PaneId pane = 0;
    bool used = false;
};

// Slots parallel to their records; a released slot's record is kept for reuse.
struct Pool {
    std::vector<Slot> slots;
    std::vector<TapeState> states;

    TapeState& claim(ui::PaneId pane);
    // Slots of panes that left the workspace.
    void releaseMissing(std::span<const ui::PaneId> present);
};

struct TapeDisplay {
    std::optional<market::orderflow::Window> inspection; // while recorded
    std::optional<market::book_pressure::PressureReport> frozenReport;
    // Oldest first.
    std::vector<market::orderflow::Trade> trades;
    bool frozen = false;
    bool recorded = false;
};

// The bound tape pane's state, reinitialised when its security, network or workspace changed.
TapeState* currentState(App& app);
TapeDisplay display(App& app, ui::PaneId pane, std::uint64_t security);
// Freezes what the bound tape shows; nothing when it has no state or is already paused.
void pause(App& app);
// Back to the live trades; the frozen copy is discarded.
void resume(App& app);

// The pane body of the bound tape pane.
void draw(App& app, double width, double height);
// A scroll over the bound tape pane: a negative delta pauses it first.
void scroll(App& app, double delta, double height);

} // namespace app::panes::trade_tape
