// The flow cursor: the shared inspection window into recorded public order flow. A chart sets a
// hover cursor over a footprint cell; the radar and the agent pin one. Panes of one link group
// share a cursor, an unlinked pane has its own; chart, book, tape and radar panes read it.
#pragma once

#include "base/result.hpp"
#include "market/flow_inspection.hpp"
#include "market/orderflow.hpp"
#include "trading/crypto_model/book.hpp"
#include "workspace/pane.hpp"
#include "json/value.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace app {
struct App;
}

namespace app::panes::flow_cursor {

inline constexpr std::size_t slotCount = 80;
// Only the newest trades and depth slices of a store are searched.
inline constexpr std::size_t searchedTrades = 2048;
inline constexpr std::size_t searchedSlices = 1200;

using Request = market::flow_inspection::FlowInspection;

enum class Mode : std::uint8_t { hover, pinned };

struct Cursor {
    std::string contract;
    bool network = true; // live
    workspace::PaneId sourcePane = 0;
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::uint64_t selected_ms = 0;
    std::optional<double> price_low;
    std::optional<double> price_high;
    // The source pane's link when the cursor was set.
    std::optional<workspace::LinkGroup> link;
    Mode mode = Mode::hover;

    friend bool operator==(const Cursor&, const Cursor&) = default;
};

// A slot belongs to a link group (linked) or to its owner pane; free when neither.
struct Slot {
    workspace::PaneId owner = 0;
    std::optional<Cursor> hover;
    std::optional<Cursor> pinned;
    workspace::LinkGroup group = workspace::LinkGroup::red;
    bool linked = false;

    bool free() const { return owner == 0 && !linked; }
};

// Current only while its stamp matches the workspace generation and the market-data network.
struct Table {
    std::array<Slot, slotCount> slots{};
    std::uint64_t generation = 0;
    bool live = true;
};

enum class BookStatus : std::uint8_t { recorded, gap, stale, unrecorded };
enum class TradeCoverage : std::uint8_t { complete, partial, unrecorded };

// What a pane shows while inspecting. `view` points into the order-flow store and is used at once.
struct Inspection {
    Cursor cursor;
    market::orderflow::FlowView view;
    // The window trades: `tradeCount` records of `view.trades` from `firstTrade`.
    std::size_t firstTrade = 0;
    std::size_t tradeCount = 0;
    const market::orderflow::DepthSlice* book = nullptr; // only when recorded
    BookStatus bookStatus = BookStatus::unrecorded;
    TradeCoverage tradeCoverage = TradeCoverage::unrecorded;
};

// Errors: `InspectionPaneRequired`, the request's own (`InvalidFlowIdentity`,
// `InvalidInspectionWindow`, `InvalidInspectionPrice`), `InspectionNetworkMismatch`,
// `UnknownPublicContract`, `TooManyInspectionScopes`.
base::Result<void> validateRequest(const App& app, const workspace::Pane& pane, const Request& request);
base::Result<void> select(App& app, const workspace::Pane& pane, const Request& request, bool pinned);
std::optional<Cursor> current(const App& app, const workspace::Pane& pane);
std::optional<Inspection> inspect(const App& app, const workspace::Pane& pane);
// Empties the slot of the pane's scope.
void clear(App& app, const workspace::Pane& pane);
// Clears every hover entry the pane set (the chart's pointer path does this on each event).
void clearHover(App& app, workspace::PaneId pane);
// Clears every slot's hover entry; whether there was one.
bool clearHovers(App& app);
// Points the pane, or every chart, book and tape pane of its link group, at the request's
// security, at the selected instant. The errors of validateRequest and of setting the symbol.
base::Result<void> jumpLinked(App& app, const workspace::Pane& pane, const Request& request);
// The venue contract of the pane's security (empty for one without); none when it is unknown.
std::optional<std::string> contractFor(const App& app, const workspace::Pane& pane);
// The pane's inspection as the agent reads it; none when no cursor applies.
base::Result<std::optional<json::Value>> snapshot(const App& app, const workspace::Pane& pane);

// The recorded slice as a book the ladder can paint; none when a level cannot be written.
std::optional<trading::crypto_model::Book> recordedBook(const market::orderflow::DepthSlice& slice);

} // namespace app::panes::flow_cursor
