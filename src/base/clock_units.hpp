// The lengths of the clock's units, for times of day, ages and day numbers: seconds as the signed
// Unix seconds count them, milliseconds as the unsigned Unix milliseconds do.
#pragma once

#include <cstdint>

namespace base::clock_units {

inline constexpr std::int64_t secondsPerMinute = 60, minutesPerHour = 60, secondsPerHour = 3600,
                              secondsPerDay = 86400;
inline constexpr std::uint64_t msPerSecond = 1000, msPerMinute = 60'000, msPerHour = 3'600'000,
                               msPerDay = 86'400'000;

} // namespace base::clock_units
