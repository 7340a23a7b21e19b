#include "market/market_types.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace market::market_types {
namespace {

constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t daysPerMonthBar = 30;
constexpr std::int64_t firstYear = 1970;
constexpr std::int64_t lastYear = 9999;
// 1970-01-01 was a Thursday; this shifts day numbers so that Monday is 0.
constexpr std::int64_t mondayShift = 3;

struct TimeframeRow {
    std::int64_t seconds;
    std::string_view label;
};

constexpr std::array<TimeframeRow, timeframeCount> timeframes = {{
    {60, "1m"},
    {300, "5m"},
    {900, "15m"},
    {1800, "30m"},
    {3600, "1H"},
    {14400, "4H"},
    {secondsPerDay, "1D"},
    {7 * secondsPerDay, "1W"},
    {daysPerMonthBar * secondsPerDay, "1M"},
}};

struct TimeframeAlias {
    std::string_view text;
    Timeframe timeframe;
};

// Compared ignoring case, in this order.
constexpr TimeframeAlias timeframeAliases[] = {
    {"mo", Timeframe::mn1},  {"1mo", Timeframe::mn1}, {"month", Timeframe::mn1}, {"1", Timeframe::m1},
    {"1m", Timeframe::m1},   {"1min", Timeframe::m1}, {"5", Timeframe::m5},      {"5m", Timeframe::m5},
    {"5min", Timeframe::m5}, {"15", Timeframe::m15},  {"15m", Timeframe::m15},   {"15min", Timeframe::m15},
    {"30", Timeframe::m30},  {"30m", Timeframe::m30}, {"30min", Timeframe::m30}, {"60", Timeframe::h1},
    {"1h", Timeframe::h1},   {"h", Timeframe::h1},    {"240", Timeframe::h4},    {"4h", Timeframe::h4},
    {"d", Timeframe::d1},    {"1d", Timeframe::d1},   {"day", Timeframe::d1},    {"w", Timeframe::w1},
    {"1w", Timeframe::w1},   {"week", Timeframe::w1},
};

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

constexpr bool isLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int monthLength(std::int64_t year, int month) {
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-calendar algorithm with
// 400-year eras starting in March).
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct YearMonth {
    std::int64_t year;
    int month;
};

constexpr YearMonth civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = floorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2), month};
}

using base::ascii::trim;

Result<std::uint16_t> readField(std::string_view digits) {
    if (digits.empty()) return base::fail(Error::InvalidCharacter);
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return base::fail(Error::InvalidCharacter);
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > std::numeric_limits<std::uint16_t>::max()) return base::fail(Error::Overflow);
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace

Date civilDate(std::int64_t unixSeconds) {
    // H. Hinnant's civil_from_days.
    std::int64_t days = unixSeconds / secondsPerDay - (unixSeconds % secondsPerDay < 0 ? 1 : 0);
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t seconds(Timeframe timeframe) { return timeframes[static_cast<std::size_t>(timeframe)].seconds; }

std::string_view label(Timeframe timeframe) { return timeframes[static_cast<std::size_t>(timeframe)].label; }

Result<Timeframe> parseTimeframe(std::string_view text) {
    text = trim(text, " \t\n\r");
    // Upper-case M is the month, lower-case m the minute.
    if (text == "M" || text == "1M") return Timeframe::mn1;
    for (const TimeframeAlias& alias : timeframeAliases)
        if (base::ascii::equalsIgnoringCase(alias.text, text)) return alias.timeframe;
    return base::fail(Error::InvalidTimeframe);
}

std::int64_t bucket(Timeframe timeframe, std::int64_t unixSeconds) {
    switch (timeframe) {
    case Timeframe::w1: {
        const std::int64_t day = floorDiv(unixSeconds, secondsPerDay);
        return (day - floorMod(day + mondayShift, 7)) * secondsPerDay;
    }
    case Timeframe::mn1: {
        // Outside the calendar span, months are 30-day bars like any other.
        if (unixSeconds < 0 || unixSeconds > maxBarTime)
            return floorDiv(unixSeconds, seconds(timeframe)) * seconds(timeframe);
        const YearMonth date = civilFromDays(unixSeconds / secondsPerDay);
        return daysFromCivil(date.year, date.month, 1) * secondsPerDay;
    }
    default:
        return floorDiv(unixSeconds, seconds(timeframe)) * seconds(timeframe);
    }
}

bool valid(const Bar& bar) {
    if (static_cast<std::uint64_t>(bar.time) > static_cast<std::uint64_t>(maxBarTime)) return false;
    for (const double value : {bar.open, bar.high, bar.low, bar.close, bar.volume})
        if (!std::isfinite(value)) return false;
    return bar.high >= std::max(bar.open, bar.close) && bar.low <= std::min(bar.open, bar.close) &&
           bar.volume >= 0;
}

Result<std::int64_t> dateTimestamp(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    if (year < firstYear || year > lastYear || month < 1 || month > 12 || day < 1 ||
        day > monthLength(year, month))
        return base::fail(Error::InvalidDate);
    return daysFromCivil(year, month, day) * secondsPerDay;
}

Result<std::int64_t> parseDate(std::string_view text) {
    text = trim(text, " \t\r\n\"");
    const char separator = text.find('/') != std::string_view::npos ? '/' : '-';
    if (std::ranges::count(text, separator) != 2) return base::fail(Error::InvalidDate);
    std::array<std::uint16_t, 3> fields{};
    for (std::uint16_t& field : fields) {
        const std::size_t end = std::min(text.find(separator), text.size());
        field = TRY(readField(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }

    const auto [year, month, day] = separator == '/' ? std::array{fields[2], fields[0], fields[1]} : fields;
    constexpr std::uint16_t maxByte = 255;
    if (month > maxByte || day > maxByte) return base::fail(Error::InvalidDate);
    return dateTimestamp(year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day));
}

} // namespace market::market_types
