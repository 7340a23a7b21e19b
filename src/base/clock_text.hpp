// Times of day in UTC as the panes and the agent texts print them, from Unix milliseconds.
#pragma once

#include <cstdint>
#include <string>

namespace base::clock_text {

// "22:13:20": hours, minutes and seconds.
std::string timeOfDay(std::uint64_t unixMs);

// "22:13:20.123": to the millisecond.
std::string timeOfDayMs(std::uint64_t unixMs);

} // namespace base::clock_text
