#include "history/sample_history.hpp"

#include "result_matchers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace history::sample_history {
namespace {

using testing::FailsWith;

const market::securities::Registry registry;
// Wednesday 2024-03-13 12:34:56 UTC.
constexpr std::int64_t now = 1710333296;
constexpr std::int64_t day = 86400;

std::size_t indexOf(std::string_view key) { return *registry.find(key); }

std::int64_t weekday(std::int64_t time) { return (time / day + 3) % 7; }

TEST(SampleHistory, SkipsWeekendsOnlyForDailyBarsWithoutAContract) {
    const auto apple = *sampleHistory(registry, indexOf("AAPL"), 2, Timeframe::d1, now);
    const auto spy = *sampleHistory(registry, indexOf("SPY"), 2, Timeframe::d1, now);
    const auto spyFive = *sampleHistory(registry, indexOf("SPY"), 0, Timeframe::m5, now);
    EXPECT_EQ(apple.size(), 30u);
    EXPECT_TRUE(std::ranges::any_of(apple, [](const Bar& bar) { return weekday(bar.time) >= 5; }));
    EXPECT_EQ(spy.size(), 22u); // 30 days back from a Wednesday hold 22 weekdays
    EXPECT_TRUE(std::ranges::none_of(spy, [](const Bar& bar) { return weekday(bar.time) >= 5; }));
    EXPECT_EQ(spyFive.size(), 288u);
}

TEST(SampleHistory, CountsEndAtTheBucketOfNow) {
    const auto minutes = *sampleHistory(registry, indexOf("AAPL"), 0, Timeframe::m1, now);
    ASSERT_EQ(minutes.size(), 1440u);
    EXPECT_EQ(minutes.back().time, now - now % 60);
    EXPECT_TRUE(std::ranges::is_sorted(minutes, {}, &Bar::time));
    EXPECT_EQ(sampleHistory(registry, indexOf("AAPL"), 8, Timeframe::m1, now)->size(), maxSampleBars);

    // Five years of months come from at most 1825 daily bars, folded into calendar months.
    const auto months = *sampleHistory(registry, indexOf("SPY"), 7, Timeframe::mn1, now);
    EXPECT_GE(months.size(), 60u);
    EXPECT_LE(months.size(), 61u);
    EXPECT_EQ(months.back().time, 1709251200); // 2024-03-01
    for (const Bar& month : months) EXPECT_TRUE(market::market_types::valid(month));
}

TEST(SampleHistory, FollowsTheWalkFromItsPhase) {
    const auto bars = *sampleHistory(registry, indexOf("AAPL"), 2, Timeframe::d1, now);
    // Key "AAPL" gives phase 293; level 230, equity volatility 0.035.
    EXPECT_NEAR(bars[0].close, 187.7642615480679, 1e-9);
    EXPECT_DOUBLE_EQ(bars[0].open, 0.85 * 230);
    EXPECT_TRUE(testing::sameBars(*sampleHistory(registry, indexOf("AAPL"), 2, Timeframe::d1, now), bars));
    const auto other = *sampleHistory(registry, indexOf("AMZN"), 2, Timeframe::d1, now);
    EXPECT_NE(other[0].close / registry.record(indexOf("AMZN")).sampleLevel, bars[0].close / 230);

    const auto euro = *sampleHistory(registry, indexOf("EURUSD"), 3, Timeframe::h1, now);
    EXPECT_TRUE(std::ranges::all_of(euro, [](const Bar& bar) { return bar.volume == 0; }));
    EXPECT_TRUE(std::ranges::all_of(bars, [](const Bar& bar) { return bar.volume > 0; }));
}

TEST(SampleHistory, RejectsBadSelections) {
    EXPECT_THAT(sampleHistory(registry, indexOf("AAPL"), 0, Timeframe::d1, day - 1),
                FailsWith(Error::InvalidSelection));
    EXPECT_THAT(sampleHistory(registry, indexOf("AAPL"), 9, Timeframe::d1, now),
                FailsWith(Error::InvalidSelection));
    EXPECT_THAT(sampleHistory(registry, registry.count(), 0, Timeframe::d1, now),
                FailsWith(Error::InvalidSelection));
    EXPECT_THAT(sampleHistory(registry, indexOf("AAPL"), 0, Timeframe::d1, 253402300800),
                FailsWith(Error::InvalidSelection));
}

} // namespace
} // namespace history::sample_history
