#include "base/clock_text.hpp"

#include "base/clock_units.hpp"

#include <fmt/format.h>

namespace base::clock_text {

using namespace clock_units;

std::string timeOfDay(std::uint64_t unixMs) {
    const std::uint64_t seconds = unixMs % msPerDay / msPerSecond;
    return fmt::format("{:02}:{:02}:{:02}", seconds / secondsPerHour,
                       seconds / secondsPerMinute % minutesPerHour, seconds % secondsPerMinute);
}

std::string timeOfDayMs(std::uint64_t unixMs) {
    return fmt::format("{}.{:03}", timeOfDay(unixMs), unixMs % msPerSecond);
}

} // namespace base::clock_text
