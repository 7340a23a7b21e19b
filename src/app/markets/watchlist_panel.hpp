// The watchlist table, drawn for a watchlist pane and for the side watchlist panel (surface 4): a
// 22-point row per security (key, class, last price, change and percent change) with buy and sell
// pills on a hovered equity row, a context menu per row, and a footer with the visible range and
// two paging buttons. Every press of a row, pill, menu item or paging button ends in one drain. A
// row names its security by registry index and is opened by it, never by running the security's
// name as command text.
#pragma once

#include "app/input/actions.hpp"
#include "base/result.hpp"
#include "market/watchlist_table.hpp"
#include "ui/draw.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace app {
struct App;
}

namespace app::panes::watchlist_panel {

using market::watchlist_ui::RowAction;

// The paging buttons: pane-local ids in a pane, global ids on the side panel.
inline constexpr ui::ActionId previousPage = actions::range::watchlist.first;
inline constexpr ui::ActionId nextPage = actions::range::watchlist.first + 1;
inline constexpr ui::ActionId sidePreviousPage = actions::range::watchlistPanel.first;
inline constexpr ui::ActionId sideNextPage = actions::range::watchlistPanel.first + 1;

// Kinds of the security rows this table binds; other painters' rows that open a security carry
// sidebarRow, bodyRow or bodyChart.
namespace row_kind {
inline constexpr std::uint8_t row = 0;
inline constexpr std::uint8_t buy = 1;
inline constexpr std::uint8_t sell = 2;
inline constexpr std::uint8_t sidebarRow = 3;
inline constexpr std::uint8_t bodyRow = 4;
inline constexpr std::uint8_t bodyChart = 6;
} // namespace row_kind

// What the side panel keeps between frames; a pane keeps its offset in its own record.
struct SidePanel {
    std::uint64_t offset = 0;
    // The list height of its last frame, layout units; 0 before one.
    double height = 0;
};

// Draws the table of the bound watchlist pane, or of the side panel when the watchlist panel's
// surface is being drawn.
void watchlist(App& app, double width, double height);

// A press of one of this table's rows, pills or paging buttons; none for every other id.
std::optional<base::Result<void>> watchlistAction(App& app, ui::ActionId id);

// Opens the security of a row that another painter drew (the sidebar's watch rows, rows of other
// pane bodies): `InvalidSecurityAction` for another kind of row, `StaleSecurityControl` when its
// security changed or, for a watch row, left the watchlist.
base::Result<void> securityAction(App& app, const ui::draw::SecurityRow& row);
// True for the row kinds securityAction opens.
constexpr bool opensSecurity(std::uint8_t kind) {
    return kind == row_kind::sidebarRow || kind == row_kind::bodyRow || kind == row_kind::bodyChart;
}

// Carries out a row action for a security on the watchlist: `StaleWatchlistRow` when it is no
// longer listed, `UnsupportedSecurityAction` for buy or sell without a venue contract and for the
// congressional trades of anything but an equity, else the errors of what it runs.
base::Result<void> drainWatchlist(App& app, std::size_t security, RowAction code, bool sidePanel);

// A context-menu choice on a row of the bound watchlist pane or of the side panel; none when the
// owner is not such a row.
std::optional<base::Result<void>> contextChoice(App& app, ui::ActionId owner, std::int32_t index);

// The pointer left the charts' hover for the watchlist: every chart pane loses its crosshair, and
// the watchlist its hovered row.
void clearChartHover(App& app);

} // namespace app::panes::watchlist_panel
