// The watchlist pane: the process watchlist as a table of 22-point rows (key, class, last price,
// change and percent change) with a footer of the visible range and two paging buttons. A row
// opens its security's chart; the row's security is opened by its registry index, never by
// running its name as command text.
#pragma once

#include "base/result.hpp"
#include "market/securities.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace app {
struct App;
}

namespace app::panes::watchlist_panel {

inline constexpr double rowHeight = 22;
inline constexpr ui::ActionId previousPage = 14500;
inline constexpr ui::ActionId nextPage = 14501;

enum class RowAction : std::uint8_t { buy, sell, openChart, congress, remove, previousPage, nextPage };

// The bound watchlist pane's body.
void draw(App& app, double width, double height);

// A press of one of this pane's rows or paging buttons; none for every other id.
std::optional<base::Result<void>> action(App& app, ui::ActionId id, std::optional<ui::PaneId> pane);

// A wheel over the bound watchlist pane of body height `height`.
void scroll(App& app, double dy, double height);

// `StaleWatchlistRow`, `UnsupportedSecurityAction`, the command's errors.
base::Result<void> drain(App& app, std::size_t security, RowAction code, double listHeight);

// Texts of the Last and Change cells.
unsigned decimals(std::string_view key, market::securities::SecurityClass securityClass,
                  std::optional<double> price);
std::string changeText(double change, market::securities::SecurityClass securityClass, unsigned decimals);

} // namespace app::panes::watchlist_panel
