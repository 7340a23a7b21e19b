#include "congress/calendar.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace congress::calendar {
std::string dateText(std::int64_t unixSeconds) {
    const Date date = civilDate(std::clamp<std::int64_t>(unixSeconds, 0, lastSecond));
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

} // namespace congress::calendar
