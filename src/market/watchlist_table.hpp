// What the watchlist table keeps between frames and works out without drawing: the row under the
// pointer, wheel scrolling, the context-menu choice of a row, and the texts of its cells.
#pragma once

#include "market/securities.hpp"
#include "ui/context.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace market::watchlist_ui {

// Layout units of the table: a header row, 22-point rows, and a footer below them.
inline constexpr double rowHeight = 22;
inline constexpr double headerHeight = 22;
inline constexpr double footerHeight = 28;
// Header and footer together: what a list of height H leaves for rows is H − chromeHeight.
inline constexpr double chromeHeight = 50;
// The id of the side panel's own table, which no pane owns.
inline constexpr ui::PaneId sidePanel = 0;

// The action codes of a row; codes 0 to 4 are also the index values of the row's context menu.
enum class RowAction : std::uint8_t { buy, sell, openChart, congress, remove, previousPage, nextPage };
inline constexpr std::int32_t lastMenuIndex = 4;

// The table under the pointer (a pane id, or sidePanel) and the pointer's last position in that
// table's points.
struct Hover {
    std::optional<ui::PaneId> pane;
    double x = 0;
    double y = 0;
};

// The largest row offset of `rows` rows in a list of height `height`; 0 for a height that is not
// a positive number.
double maximumOffset(std::size_t rows, double height);

// Hover and wheel scrolling over one table of size width × height: a leave clears the hover, a
// move or scroll sets it when the point lies between the header and the footer, and a scroll
// moves `offset` (whole points) by −dy within the list.
void pointer(Hover& hover, ui::PaneId pane, std::int32_t kind, std::uint64_t& offset, std::size_t rows,
             double x, double y, double dy, double width, double height);

// The text cut with "…" to fit `width` at `size` (data font when `monospaced`): unchanged when it
// fits, empty when not even "…" fits, else the longest prefix of at most capacity − 3 bytes that
// ends on a character boundary and fits with "…" after it.
std::string fitText(std::string_view text, double width, double size, bool monospaced,
                    std::size_t capacity = 1024);

// Decimals of a price: fx 3 for a yen pair and 4 otherwise, govt 3, any other class by the price's
// size (6 without a price).
unsigned decimals(std::string_view key, securities::SecurityClass securityClass, std::optional<double> price);
// A fixed-point text with a sign only when negative, "—" when it cannot be written in 128 bytes.
std::string fixed(double value, unsigned digits);
// The Change cell: a govt change in basis points of its yield ("+5.2bp"), any other with its
// price's decimals ("+1.50").
std::string changeText(double change, securities::SecurityClass securityClass, unsigned digits);

// A context-menu choice on a row control of `owner`'s table: the row's security and the menu
// index as its action; none for any other id, a row that is no longer drawn, or an index beyond
// the menu.
struct RowRequest {
    std::size_t security = 0;
    RowAction action = RowAction::openChart;
};
std::optional<RowRequest> contextRequest(const ui::Context& context, ui::ActionId id, std::int32_t index,
                                         ui::PaneId owner);

} // namespace market::watchlist_ui
