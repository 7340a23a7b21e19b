// The watchlist table's hover and wheel scrolling, and the texts of its cells.
#include "market/watchlist_table.hpp"
#include "support/recording_kesto.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace wl = market::watchlist_ui;
using market::securities::SecurityClass;

constexpr std::int32_t move = 1;
constexpr std::int32_t leave = 2;
constexpr std::int32_t scroll = 3;
constexpr std::int32_t press = 6;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(WatchlistPointer, HoversBetweenHeaderAndFooter) {
    struct Case {
        std::int32_t kind;
        double x, y;
        std::optional<ui::PaneId> hovered;
    };
    // A 300 × 200 table: rows from y 22 up to the footer at 172.
    const Case cases[] = {
        {move, 10, 22, 7},
        {move, 299.5, 171.9, 7},
        {move, 10, 21.9, std::nullopt},
        {move, 10, 172, std::nullopt},
        {move, 300, 50, std::nullopt},
        {move, -1, 50, std::nullopt},
        {scroll, 10, 50, 7},
    };
    for (const Case& c : cases) {
        wl::Hover hover;
        std::uint64_t offset = 0;
        wl::pointer(hover, 7, c.kind, offset, 3, c.x, c.y, 0, 300, 200);
        EXPECT_EQ(hover.pane, c.hovered) << c.x << "," << c.y;
        EXPECT_EQ(hover.y, c.y);
    }
    wl::Hover hover{7, 10, 50};
    std::uint64_t offset = 0;
    // A press or a point that is not a number leaves the hover as it was; a leave clears it.
    wl::pointer(hover, 7, press, offset, 3, 500, 500, 0, 300, 200);
    wl::pointer(hover, 7, move, offset, 3, nan, 50, 0, 300, 200);
    EXPECT_EQ(hover.pane, 7u);
    EXPECT_EQ(hover.x, 10);
    wl::pointer(hover, 7, leave, offset, 3, 10, 50, 0, 300, 200);
    EXPECT_FALSE(hover.pane);
}

TEST(WatchlistPointer, WheelStaysWithinTheList) {
    // 40 rows in a list 300 high: 250 points of rows show, so the offset runs to 880 − 250 = 630.
    struct Case {
        std::uint64_t from;
        double dy, height;
        std::uint64_t to;
    };
    const Case cases[] = {
        {0, -100, 300, 100},  {100, 30.7, 300, 69}, {0, 40, 300, 0},  {600, -100, 300, 630},
        {600, nan, 300, 600}, {600, -1, nan, 0},    {600, -1, -5, 0}, {0, -5, 40, 5},
    };
    for (const Case& c : cases) {
        wl::Hover hover;
        std::uint64_t offset = c.from;
        wl::pointer(hover, 1, scroll, offset, 40, 10, 50, c.dy, 300, c.height);
        EXPECT_EQ(offset, c.to) << c.from << " by " << c.dy << " at " << c.height;
    }
    EXPECT_EQ(wl::maximumOffset(40, 300), 630);
    EXPECT_EQ(wl::maximumOffset(5, 300), 0);
    EXPECT_EQ(wl::maximumOffset(40, 0), 0);
}

TEST(WatchlistCells, DecimalsAndChanges) {
    struct Decimals {
        std::string_view key;
        SecurityClass securityClass;
        std::optional<double> price;
        unsigned digits;
    };
    const Decimals decimals[] = {
        {"USDJPY", SecurityClass::fx, 150, 3},  {"EURUSD", SecurityClass::fx, 1.1, 4},
        {"US10Y", SecurityClass::govt, 4.2, 3}, {"AAPL", SecurityClass::equity, 190, 2},
        {"X", SecurityClass::crypto, 0.5, 4},   {"X", SecurityClass::crypto, 0.005, 6},
        {"X", SecurityClass::crypto, -2, 2},    {"X", SecurityClass::crypto, std::nullopt, 6},
    };
    for (const Decimals& d : decimals)
        EXPECT_EQ(wl::decimals(d.key, d.securityClass, d.price), d.digits)
            << d.key << " " << d.price.value_or(0);

    const std::tuple<double, SecurityClass, unsigned, std::string_view> changes[] = {
        {0.052, SecurityClass::govt, 3, "+5.2bp"},   {-0.031, SecurityClass::govt, 3, "-3.1bp"},
        {-1.5, SecurityClass::equity, 2, "-1.50"},   {0, SecurityClass::equity, 2, "+0.00"},
        {-0.0001, SecurityClass::equity, 2, "0.00"}, {nan, SecurityClass::fx, 4, "\u2014"},
        {1e200, SecurityClass::equity, 2, "\u2014"},
    };
    for (const auto& [change, securityClass, digits, text] : changes)
        EXPECT_EQ(wl::changeText(change, securityClass, digits), text) << change;
}

TEST(WatchlistCells, FitsTextWithAnEllipsis) {
    recording_kesto::reset();
    // The data font is 0.6 × 10 = 6 points a character.
    const std::tuple<std::string_view, double, std::size_t, std::string_view> cases[] = {
        {"ABCDEF", 36, 1024, "ABCDEF"},
        {"ABCDEF", 35, 1024, "ABCD\u2026"},
        {"ABCDEF", 5.9, 1024, ""},
        {"ABCDEF", 6, 1024, "\u2026"},
        {"\u00E9\u00E9\u00E9\u00E9", 18, 1024, "\u00E9\u00E9\u2026"},
        // The prefix is cut to capacity − 3 bytes, at a character boundary.
        {"ABCDEF", 35, 5, "AB\u2026"},
        {"\u00E9\u00E9\u00E9\u00E9", 100, 1024, "\u00E9\u00E9\u00E9\u00E9"},
        {"\u00E9\u00E9\u00E9\u00E9\u00E9", 29, 6, "\u00E9\u2026"},
    };
    for (const auto& [text, width, capacity, fitted] : cases)
        EXPECT_EQ(wl::fitText(text, width, 10, true, capacity), fitted) << text << " in " << width;
}

} // namespace
