#include "market/market_types.hpp"

#include "json/record.hpp"
#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace market::market_types {
namespace {

using testing::FailsWith;
using testing::HoldsValue;
using std::string_view;

constexpr std::int64_t day = 86400;
// 2024-02-01 and 2024-03-01, 00:00 UTC.
constexpr std::int64_t february2024 = 1706745600;
constexpr std::int64_t march2024 = 1709251200;

TEST(Timeframe, HasItsLengthLabelAndTag) {
    struct Case {
        Timeframe timeframe;
        std::int64_t seconds;
        string_view label, tag;
    };
    const Case cases[] = {
        {Timeframe::m1, 60, "1m", "m1"},     {Timeframe::m5, 300, "5m", "m5"},
        {Timeframe::m15, 900, "15m", "m15"}, {Timeframe::m30, 1800, "30m", "m30"},
        {Timeframe::h1, 3600, "1H", "h1"},   {Timeframe::h4, 14400, "4H", "h4"},
        {Timeframe::d1, day, "1D", "d1"},    {Timeframe::w1, 7 * day, "1W", "w1"},
        {Timeframe::mn1, 30 * day, "1M", "mn1"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(seconds(test.timeframe), test.seconds) << test.tag;
        EXPECT_EQ(label(test.timeframe), test.label) << test.tag;
        EXPECT_EQ(json::tagName(test.timeframe), test.tag);
    }
}

TEST(Timeframe, ParsesItsTexts) {
    const std::pair<string_view, Timeframe> cases[] = {
        {" 15 ", Timeframe::m15}, {"\t1\n", Timeframe::m1}, {"1m", Timeframe::m1},     {"1MIN", Timeframe::m1},
        {"5min", Timeframe::m5},  {"30M", Timeframe::m30},  {"60", Timeframe::h1},     {"H", Timeframe::h1},
        {"4H", Timeframe::h4},    {"240", Timeframe::h4},   {"D", Timeframe::d1},      {"Day", Timeframe::d1},
        {"Week", Timeframe::w1},  {"W", Timeframe::w1},     {"M", Timeframe::mn1},     {"1M", Timeframe::mn1},
        {"MONTH", Timeframe::mn1}, {"1Mo", Timeframe::mn1}, {"mo", Timeframe::mn1},
    };
    for (const auto& [text, timeframe] : cases) EXPECT_THAT(parseTimeframe(text), HoldsValue(timeframe)) << text;
    for (const string_view text : {"2h", "", "m", "1 m", "1mn", "1y"})
        EXPECT_THAT(parseTimeframe(text), FailsWith(Error::InvalidTimeframe)) << text;
}

TEST(Timeframe, AlignsToBucketStarts) {
    struct Case {
        Timeframe timeframe;
        std::int64_t time, start;
    };
    const Case cases[] = {
        {Timeframe::m5, -1, -300},
        {Timeframe::m5, 299, 0},
        {Timeframe::h4, 14400 * 3 + 5, 14400 * 3},
        {Timeframe::d1, -day - 1, -2 * day},
        {Timeframe::w1, 0, -259200},           // Monday 1969-12-29
        {Timeframe::w1, 4 * day, 4 * day},     // Monday 1970-01-05
        {Timeframe::w1, 11 * day - 1, 4 * day}, // the Sunday after it
        {Timeframe::mn1, march2024 - 1, february2024}, // 2024-02-29 23:59:59
        {Timeframe::mn1, march2024, march2024},
        {Timeframe::mn1, 0, 0},
        {Timeframe::mn1, -1, -2592000},
        {Timeframe::mn1, maxBarTime, 253399622400}, // 9999-12-01
        {Timeframe::mn1, maxBarTime + 1, (maxBarTime + 1) / 2592000 * 2592000},
    };
    for (const Case& test : cases)
        EXPECT_EQ(bucket(test.timeframe, test.time), test.start) << json::tagName(test.timeframe) << " " << test.time;
}

TEST(Bar, ValidityRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Bar bar;
        bool valid;
    };
    const Case cases[] = {
        {{0, 10, 11, 9, 10.5, 100}, true},
        {{0, 10, 10, 10, 10, 0}, true},
        {{0, 10, 12, 11, 11.5, 1}, false},   // low above open
        {{0, 10, 9, 8, 8.5, 1}, false},      // high below open
        {{0, 10, 11, 9, 10, -0.0}, true},
        {{0, 10, 11, 9, 10, -1}, false},
        {{-1, 10, 11, 9, 10, 1}, false},
        {{maxBarTime, 10, 11, 9, 10, 1}, true},
        {{maxBarTime + 1, 10, 11, 9, 10, 1}, false},
        {{0, nan, 11, 9, 10, 1}, false},
        {{0, 10, nan, 9, 10, 1}, false},
        {{0, 10, 11, 9, 10, nan}, false},
        {{0, 10, std::numeric_limits<double>::infinity(), 9, 10, 1}, false},
    };
    for (const Case& test : cases) EXPECT_EQ(valid(test.bar), test.valid) << test.bar.time << " " << test.bar.low;
}

TEST(Dates, TimestampOfACalendarDay) {
    EXPECT_THAT(dateTimestamp(1970, 1, 1), HoldsValue(std::int64_t{0}));
    EXPECT_THAT(dateTimestamp(2024, 2, 29), HoldsValue(march2024 - day));
    EXPECT_THAT(dateTimestamp(2000, 2, 29), HoldsValue(std::int64_t{951782400}));
    EXPECT_THAT(dateTimestamp(9999, 12, 31), HoldsValue(maxBarTime + 1 - day));
    const std::array<std::array<int, 3>, 7> invalid = {{
        {2023, 2, 29}, {1900 + 69, 12, 31}, {10000, 1, 1}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {2100, 2, 29},
    }};
    for (const auto& [year, month, dayOfMonth] : invalid)
        EXPECT_THAT(dateTimestamp(static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                                  static_cast<std::uint8_t>(dayOfMonth)),
                    FailsWith(Error::InvalidDate))
            << year << "-" << month << "-" << dayOfMonth;
}

TEST(Dates, ParsesDateTexts) {
    constexpr std::int64_t january31 = 1706659200;
    const std::pair<string_view, base::Result<std::int64_t>> cases[] = {
        {"2024-01-31", january31},
        {" \"2024-01-31\"\n", january31},
        {"01/31/2024", january31},
        {"1/31/2024", january31},
        {"2024/01/31", base::fail(Error::InvalidDate)}, // month 2024
        {"2024-01", base::fail(Error::InvalidDate)},
        {"20240131", base::fail(Error::InvalidDate)},
        {"2024-01-31-1", base::fail(Error::InvalidDate)},
        {"2024-300-01", base::fail(Error::InvalidDate)},
        {"2024-1x-01", base::fail(Error::InvalidCharacter)},
        {"2024--01", base::fail(Error::InvalidCharacter)},
        {"2024-+1-01", base::fail(Error::InvalidCharacter)},
        {"99999-01-01", base::fail(Error::Overflow)},
        {"", base::fail(Error::InvalidDate)},
    };
    for (const auto& [text, result] : cases) EXPECT_EQ(parseDate(text), result) << text;
}

TEST(RangePresets, PairLabelsWithDefaultTimeframes) {
    ASSERT_EQ(rangePresets.size(), 9u);
    EXPECT_EQ(rangePresets[0].label, "1D");
    EXPECT_EQ(rangePresets[ytdPreset].range, "ytd");
    EXPECT_EQ(rangePresets[ytdPreset].defaultTimeframe, Timeframe::d1);
    EXPECT_EQ(rangePresets[8].daysBack, 36525);
    EXPECT_EQ(rangePresets[8].defaultTimeframe, Timeframe::mn1);
}

} // namespace
} // namespace market::market_types
