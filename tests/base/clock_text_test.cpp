#include "base/clock_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

TEST(ClockText, PrintsTheTimeOfDayInUtc) {
    constexpr std::uint64_t midnight = 1'700'000'005'000 / 86'400'000 * 86'400'000;
    const struct Case {
        std::uint64_t unixMs;
        std::string_view seconds;
        std::string_view milliseconds;
    } cases[] = {
        {80'000'123, "22:13:20", "22:13:20.123"},
        {midnight + 5000, "00:00:05", "00:00:05.000"},
        {midnight - 1, "23:59:59", "23:59:59.999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::clock_text::timeOfDay(c.unixMs), c.seconds) << c.unixMs;
        EXPECT_EQ(base::clock_text::timeOfDayMs(c.unixMs), c.milliseconds) << c.unixMs;
    }
}

} // namespace
