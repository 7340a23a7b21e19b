// The congress panes' painter: the header of each view (filter buttons, search field, ticker
// summary, profile heading and statistics, alert controls), the table of trades, politicians or
// alerts with its row controls, the scrollbars and the status line; while a disclosure run waits
// for the Senate's terms, the terms box above them.
#pragma once

#include "congress/congress.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::congress_draw {

void draw(App& app, double width, double height);

// "1K", "15K", "1M", "1500K": dollars as the amount column writes them.
std::string shortDollars(std::uint64_t dollars);
// At most `characters` characters, else the first ones and "…"; "—" for text that is not UTF-8.
std::string shortText(std::string_view text, std::size_t characters);
// "03/07/24" for "2024-03-07"; "—" for a text shorter than a date.
std::string dateText(std::string_view date);
// "$1K-$15K", ">$50M", "n/a".
std::string amountText(const std::optional<congress::AmountRange>& amount);
// "2023-11-14 22:13" in UTC; "—" after the year 9999.
std::string alertTime(std::int64_t unixSeconds);

} // namespace app::congress_draw
