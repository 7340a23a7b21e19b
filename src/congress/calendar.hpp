// Calendar dates of the disclosure records: Unix seconds of UTC midnight and the year-month-day
// texts the store keeps (the year zero-padded to four digits, month and day to two).
#pragma once

#include "base/result.hpp"
#include "market/market_types.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace congress::calendar {

using base::Result;

inline constexpr std::int64_t secondsPerDay = 86400;
inline constexpr std::uint16_t firstYear = 1970;
inline constexpr std::uint16_t lastYear = 9999;
// 9999-12-31 23:59:59 UTC, the last second a date text can name.
inline constexpr std::int64_t lastSecond = 253402300799;

struct Date {
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
};

// Unix seconds of UTC midnight, and the reading of "2024-01-31" or "1/31/2024": the market's.
using market::market_types::dateTimestamp;
using market::market_types::parseDate;

// The civil date of a Unix time (days counted from 1970-01-01, rounded down).
Date civilDate(std::int64_t unixSeconds);

// "YYYY-MM-DD" of a Unix time; the seconds are clamped to 0 .. lastSecond first.
std::string dateText(std::int64_t unixSeconds);

} // namespace congress::calendar
