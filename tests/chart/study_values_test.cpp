#include "chart/study_values.hpp"

#include "chart/chart.hpp"
#include "chart_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace chart::study_values {
namespace {

using namespace chart_studies;
using ::chart::testing::seriesOfCloses;

std::vector<double> rising(std::size_t count) {
    std::vector<double> closes(count);
    std::iota(closes.begin(), closes.end(), 1.0);
    return closes;
}

std::vector<StudyPoint> one(const std::vector<double>& closes, const Spec& spec) {
    return *compute(seriesOfCloses(closes)->view(), *List::of(std::vector<Spec>{spec}), VwapAnchor::day);
}

TEST(StudyValues, MovingAveragesWaitForTheirPeriod) {
    EXPECT_TRUE(std::ranges::all_of(one(rising(19), Sma{20}),
                                    [](const StudyPoint& p) { return std::isnan(p.value); }));
    const auto sma = one(rising(20), Sma{20});
    EXPECT_TRUE(std::isnan(sma[18].value));
    EXPECT_DOUBLE_EQ(sma[19].value, 10.5);

    // EMA 20: the 20-bar average at bar 19, then alpha 2/21.
    const auto ema = one(rising(25), Ema{20});
    EXPECT_TRUE(std::isnan(ema[18].value));
    EXPECT_DOUBLE_EQ(ema[19].value, 10.5);
    EXPECT_DOUBLE_EQ(ema[20].value, 2.0 / 21 * 21 + 19.0 / 21 * 10.5);
    EXPECT_DOUBLE_EQ(ema[21].value, 2.0 / 21 * 22 + 19.0 / 21 * ema[20].value);
}

TEST(StudyValues, BollingerBandsUseThePopulationSpread) {
    const auto flat = one(std::vector<double>(25, 7.0), Bollinger{20, 2});
    EXPECT_DOUBLE_EQ(flat[24].upper, 7);
    EXPECT_DOUBLE_EQ(flat[24].value, 7);
    EXPECT_DOUBLE_EQ(flat[24].lower, 7);

    // Closes 1 and 3: mean 2, variance (1 + 9) / 2 − 4 = 1.
    const auto pair = one({5, 1, 3}, Bollinger{2, 2.5});
    EXPECT_DOUBLE_EQ(pair[2].value, 2);
    EXPECT_DOUBLE_EQ(pair[2].upper, 4.5);
    EXPECT_DOUBLE_EQ(pair[2].lower, -0.5);
    EXPECT_DOUBLE_EQ(pair[1].value, 3);
}

TEST(StudyValues, RelativeStrengthFollowsWilder) {
    const auto up = one(rising(20), Rsi{14});
    EXPECT_TRUE(std::isnan(up[13].value));
    EXPECT_EQ(up[14].value, 100);
    EXPECT_EQ(one(std::vector<double>(20, 3.0), Rsi{14})[19].value, 50);

    // Changes +2, −1, +3 with period 2: averages (1, 0.5), then ((1·1 + 3) / 2, (0.5 + 0) / 2).
    const auto rsi = one({10, 12, 11, 14}, Rsi{2});
    EXPECT_TRUE(std::isnan(rsi[1].value));
    EXPECT_DOUBLE_EQ(rsi[2].value, 100 - 100 / (1 + 1.0 / 0.5));
    EXPECT_DOUBLE_EQ(rsi[3].value, 100 - 100 / (1 + 2.0 / 0.25));
}

TEST(StudyValues, MacdSeedsItsLineAndSignal) {
    const auto macd = one(rising(40), Macd{});
    EXPECT_TRUE(std::isnan(macd[24].value));
    EXPECT_TRUE(std::isfinite(macd[25].value));
    EXPECT_TRUE(std::isnan(macd[32].signal));
    ASSERT_TRUE(std::isfinite(macd[33].signal));
    EXPECT_DOUBLE_EQ(macd[33].histogram, macd[33].value - macd[33].signal);
    // On a straight line each average lags by (period − 1) / 2 bars: 12.5 − 5.5.
    EXPECT_DOUBLE_EQ(macd[25].value, 7);

    const auto small = one({1, 2, 4, 8}, Macd{1, 2, 2});
    // fast = close; slow seeded at bar 1 with 1.5, then 2/3·4 + 1/3·1.5; signal seeds on two lines.
    EXPECT_DOUBLE_EQ(small[1].value, 0.5);
    EXPECT_DOUBLE_EQ(small[2].value, 4 - (2.0 / 3 * 4 + 1.0 / 3 * 1.5));
    EXPECT_DOUBLE_EQ(small[2].signal, (small[1].value + small[2].value) / 2);
}

TEST(StudyValues, VwapRestartsWithItsSession) {
    auto bars = seriesOfCloses({10, 20, 30, 40}, 3600);
    for (auto& bar : bars->bars) bar.time += 22 * 3600; // 22:00, 23:00, then 00:00 and 01:00 of the next day
    bars->bars[0].volume = 1;
    bars->bars[1].volume = 3;
    bars->bars[2].volume = 0;
    bars->bars[3].volume = 2;
    const auto daily = *compute(bars->view(), *List::of(std::vector<Spec>{Vwap{}}), VwapAnchor::day);
    EXPECT_DOUBLE_EQ(daily[1].value, (10 * 1 + 20 * 3) / 4.0);
    EXPECT_DOUBLE_EQ(daily[2].value, 30); // no volume yet: the typical price
    EXPECT_DOUBLE_EQ(daily[3].value, 40);
    const auto monthly = *compute(bars->view(), *List::of(std::vector<Spec>{Vwap{}}), VwapAnchor::month);
    EXPECT_DOUBLE_EQ(monthly[3].value, (10 * 1 + 20 * 3 + 40 * 2) / 6.0);
}

TEST(StudyValues, RefuseInvalidStudiesAndRecoverWhenTheyAreRight) {
    chart::State state;
    state.bars = seriesOfCloses(rising(30));
    // A list that skipped validation, as a hand-edited document could bring.
    chart_studies::List bad;
    ASSERT_TRUE(bad.append(Sma{5}));
    bad.set(0, Bollinger{20, 0});
    state.studies = bad;
    state.refreshStudies();
    EXPECT_TRUE(state.calculationUnavailable);
    EXPECT_FALSE(state.studyCache.valid);

    const std::vector<Spec> good = {Sma{5}};
    ASSERT_TRUE(state.setStudies(good));
    state.refreshStudies();
    EXPECT_FALSE(state.calculationUnavailable);
    EXPECT_DOUBLE_EQ(state.studyCache.points[4].value, 3);
}

TEST(StudyValues, AreCachedByTheSeriesRevision) {
    chart::State state;
    auto series = seriesOfCloses(rising(30));
    state.bars = series;
    state.refreshStudies();
    const StudyPoint* computed = state.studyCache.points.data();
    state.refreshStudies();
    EXPECT_EQ(state.studyCache.points.data(), computed);

    // A streamed change of the last bar keeps count and storage but not the revision.
    series->bars.back().close = 1000;
    series->revision = 2;
    state.refreshStudies();
    EXPECT_DOUBLE_EQ(state.studyCache.points[29].value, (11.0 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 +
                                                         21 + 22 + 23 + 24 + 25 + 26 + 27 + 28 + 29 + 1000) /
                                                            20);
    state.vwapAnchor = VwapAnchor::year;
    state.refreshStudies();
    EXPECT_EQ(state.studyCache.anchor, VwapAnchor::year);
}

} // namespace
} // namespace chart::study_values
