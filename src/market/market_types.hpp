// The value types of every market-data path: bar intervals, bars, the chart range presets and
// calendar dates. Times are Unix seconds in UTC.
#pragma once

#include "base/result.hpp"

#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace market::market_types {

using base::Error;
using base::Result;

// Tag names are what files and the history store keep; labels are what users see.
enum class Timeframe : std::uint8_t { m1, m5, m15, m30, h1, h4, d1, w1, mn1 };
BOOST_DESCRIBE_ENUM(Timeframe, m1, m5, m15, m30, h1, h4, d1, w1, mn1)

inline constexpr std::size_t timeframeCount = 9;

// The bar length; a month is 30 days.
std::int64_t seconds(Timeframe timeframe);
// "1m", "1H", "1D", "1M" and so on.
std::string_view label(Timeframe timeframe);
// "15", "4h", "week", "M" (month; "m" alone is invalid); case matters only for "M" and "1M".
// `InvalidTimeframe` otherwise.
Result<Timeframe> parseTimeframe(std::string_view text);
// The start of the bar holding the time: weeks start on Monday, months on the 1st.
std::int64_t bucket(Timeframe timeframe, std::int64_t unixSeconds);

struct Bar {
    std::int64_t time = 0; // Unix seconds of the bar's open
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};
BOOST_DESCRIBE_STRUCT(Bar, (), (time, open, high, low, close, volume))

// The last second of 9999-12-31 UTC.
inline constexpr std::int64_t maxBarTime = 253402300799;

// Time within [0, maxBarTime], finite values, high and low around open and close, volume >= 0.
bool valid(const Bar& bar);

struct RangePreset {
    std::string_view label;
    std::string_view range; // only "ytd" means something: the year to date
    int daysBack;
    Timeframe defaultTimeframe;
};

inline constexpr std::size_t ytdPreset = 5;

// Indexed by the range index that panes, preferences and the history store keep.
inline constexpr std::array<RangePreset, 9> rangePresets = {{
    {"1D", "1d", 1, Timeframe::m1},
    {"5D", "5d", 5, Timeframe::m5},
    {"1M", "1mo", 30, Timeframe::m30},
    {"3M", "3mo", 91, Timeframe::h1},
    {"6M", "6mo", 182, Timeframe::h4},
    {"YTD", "ytd", 366, Timeframe::d1},
    {"1Y", "1y", 365, Timeframe::d1},
    {"5Y", "5y", 1825, Timeframe::w1},
    {"ALL", "max", 36525, Timeframe::mn1},
}};

struct Date {
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
};

// The civil date of a Unix time (days counted from 1970-01-01, rounded down).
Date civilDate(std::int64_t unixSeconds);

// 00:00 UTC of a date in 1970..9999, or `InvalidDate`.
Result<std::int64_t> dateTimestamp(std::uint16_t year, std::uint8_t month, std::uint8_t day);
// "2024-01-31" or US-ordered "01/31/2024", blanks and double quotes around ignored.
// `InvalidDate`, or `InvalidCharacter` and `Overflow` for a field that is no 16-bit number.
Result<std::int64_t> parseDate(std::string_view text);

} // namespace market::market_types
