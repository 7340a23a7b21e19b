#include "congress/calendar.hpp"

#include "congress/text_util.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace congress::calendar {
namespace {

using base::Error;
using base::fail;

constexpr bool isLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr unsigned monthLength(std::int64_t year, unsigned month) {
    constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

Result<std::uint64_t> decimal(std::string_view part) {
    const auto value = text_util::decimal<std::uint64_t>(part);
    if (!value) return fail(Error::InvalidNumber);
    return *value;
}

constexpr bool isSurrounding(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"'; }

} // namespace

Result<std::int64_t> dateTimestamp(std::int64_t year, unsigned month, unsigned day) {
    if (year < firstYear || year > lastYear || month < 1 || month > 12) return fail(Error::InvalidDate);
    if (day < 1 || day > monthLength(year, month)) return fail(Error::InvalidDate);
    return daysFromCivil(year, month, day) * secondsPerDay;
}

Result<std::int64_t> parseDate(std::string_view text) {
    while (!text.empty() && isSurrounding(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSurrounding(text.back())) text.remove_suffix(1);

    const char separator = text.find('/') != std::string_view::npos ? '/' : '-';
    const std::size_t first = text.find(separator);
    const std::size_t second = first == std::string_view::npos ? first : text.find(separator, first + 1);
    if (second == std::string_view::npos || text.find(separator, second + 1) != std::string_view::npos)
        return fail(Error::InvalidDate);

    const std::uint64_t a = TRY(decimal(text.substr(0, first)));
    const std::uint64_t b = TRY(decimal(text.substr(first + 1, second - first - 1)));
    const std::uint64_t c = TRY(decimal(text.substr(second + 1)));
    const auto [year, month, day] = separator == '-' ? std::array{a, b, c} : std::array{c, a, b};
    if (year > lastYear || month > 12 || day > 31) return fail(Error::InvalidDate);
    return dateTimestamp(static_cast<std::int64_t>(year), static_cast<unsigned>(month),
                         static_cast<unsigned>(day));
}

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

std::string dateText(std::int64_t unixSeconds) {
    const Date date = civilDate(std::clamp<std::int64_t>(unixSeconds, 0, lastSecond));
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

} // namespace congress::calendar
