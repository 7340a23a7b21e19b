#include "congress/calendar.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace congress::calendar {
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
