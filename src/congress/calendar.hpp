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

// Unix seconds of UTC midnight, the reading of "2024-01-31" or "1/31/2024", and the civil date of a
// Unix time: the market's.
using market::market_types::civilDate;
using market::market_types::Date;
using market::market_types::dateTimestamp;
using market::market_types::parseDate;

// "YYYY-MM-DD" of a Unix time; the seconds are clamped to 0 .. lastSecond first.
std::string dateText(std::int64_t unixSeconds);

} // namespace congress::calendar
