// Drawings: user annotations pinned to time and price (trendlines, price levels, time markers and
// Fibonacci retracements), where they land among the bars, and how near the pointer they are.
#pragma once

#include "market/market_types.hpp"

#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace chart::chart_drawings {

using market::market_types::Bar;

enum class DrawTool : std::uint8_t { none, trend, horizontal, vertical, fib };
BOOST_DESCRIBE_ENUM(DrawTool, none, trend, horizontal, vertical, fib)

struct DrawingPoint {
    std::int64_t ts = 0; // Unix seconds
    double price = 0;
    friend bool operator==(const DrawingPoint&, const DrawingPoint&) = default;
};
BOOST_DESCRIBE_STRUCT(DrawingPoint, (), (ts, price))

// b equals a for the one-click tools; a drawing of tool none is never drawn nor hit.
struct Drawing {
    DrawTool tool = DrawTool::none;
    DrawingPoint a;
    DrawingPoint b;
    friend bool operator==(const Drawing&, const Drawing&) = default;
};
BOOST_DESCRIBE_STRUCT(Drawing, (), (tool, a, b))

// Level k lies at b.price + k × (a.price − b.price): 0 at the second point, 1 at the first.
inline constexpr std::array<double, 7> fibLevels = {0, 0.236, 0.382, 0.5, 0.618, 0.786, 1};
inline constexpr double hitRadius = 6; // points

// The bar position of a time: the bar holding it inside the series, extrapolated by the interval
// before and after it (fractional there), 0 without bars.
double indexAt(std::span<const Bar> bars, std::int64_t time, std::int64_t intervalSeconds);

struct ScreenPoint {
    double x = 0, y = 0;
};

// A drawing on screen: its points and, for a retracement, the y of each level (the levels are
// prices, so on a logarithmic scale they are not evenly spaced).
struct Placed {
    DrawTool tool = DrawTool::none;
    ScreenPoint a, b;
    std::array<double, fibLevels.size()> levelY{};
};

// Distance in points from the pointer to a placed drawing; infinite for tool none.
double hitDistance(const Placed& placed, ScreenPoint pointer);

} // namespace chart::chart_drawings
