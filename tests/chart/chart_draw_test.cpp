#include "chart/chart_draw.hpp"

#include "chart/chart_axes.hpp"
#include "chart/chart_legend.hpp"
#include "chart_fixture.hpp"
#include "support/recording_kesto.hpp"
#include "ui/draw.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart::chart_draw {
namespace {

using ::chart::testing::day;
using ::chart::testing::paneHeight;
using ::chart::testing::paneWidth;
using ::chart::testing::seriesOf;
using recording_kesto::Kind;
using ::testing::Contains;
using ::testing::ElementsAre;

class ChartDraw : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }

    // Two frames: the first arms the reveal, which reduce motion completes at once.
    void paint(chart::State& state, const std::shared_ptr<const history::series::Series>& series) {
        draw(context, state, series, paneWidth, paneHeight);
        recording_kesto::reset();
        draw(context, state, series, paneWidth, paneHeight);
    }
    std::size_t count(Kind kind) const { return recording_kesto::callsOf(kind).size(); }

    ui::Context context;
};

TEST(PriceTicks, PicksRoundSteps) {
    const auto values = [](const chart_axes::PriceTicks& t) {
        return std::vector<double>(t.values.begin(), t.values.begin() + t.count);
    };
    EXPECT_THAT(values(chart_axes::priceTicks(5, 0, 100)), ElementsAre(0, 20, 40, 60, 80, 100));
    EXPECT_EQ(chart_axes::priceTicks(5, 0, 100).step, 20);
    EXPECT_THAT(values(chart_axes::priceTicks(3, 0, 100)), ElementsAre(0, 50, 100));
    EXPECT_THAT(values(chart_axes::priceTicks(4, 7, 7)), ElementsAre(7));
    EXPECT_EQ(chart_axes::priceTicks(4, 2, 1).count, 0u);
    EXPECT_EQ(chart_axes::priceTicks(4, std::numeric_limits<double>::quiet_NaN(), 1).count, 0u);
    // A tick that lands a hair below zero is zero, and prints without a sign.
    const auto crossing = chart_axes::priceTicks(4, -0.3, 0.3);
    EXPECT_THAT(values(crossing), Contains(0.0));
    EXPECT_EQ(canvas::fixed(-1e-12, 2), "0.00");
    EXPECT_EQ(canvas::fixed(1e300, 2), "\u2014");
}

TEST(TimeLabel, ShowsTheTimeOnlyForIntradayBars) {
    EXPECT_EQ(chart_axes::timeLabel(0, 3600), "1970-01-01 00:00 UTC");
    EXPECT_EQ(chart_axes::timeLabel(86400 * 365, 86400), "1971-01-01");
    EXPECT_EQ(chart_axes::timeLabel(-5, 60), "1970-01-01 00:00 UTC");
    EXPECT_EQ(chart_axes::timeLabel(1710333296, std::numeric_limits<std::int64_t>::max()), "2024-03-13");
}

TEST(ChartLegend, FormatsVolumesAndPrices) {
    EXPECT_EQ(chart_legend::volumeText(999), "999");
    EXPECT_EQ(chart_legend::volumeText(1500), "1.5K");
    EXPECT_EQ(chart_legend::volumeText(2.5e6), "2.50M");
    EXPECT_EQ(chart_legend::volumeText(2.5e9), "2.50B");
    chart::State state;
    EXPECT_EQ(chart_legend::priceText(state, 0.005), "0.005000");
    EXPECT_EQ(chart_legend::priceText(state, 0.5), "0.5000");
    EXPECT_EQ(chart_legend::priceText(state, 12.345), "12.35");
    state.priceDecimals = 12;
    EXPECT_EQ(chart_legend::priceText(state, 1), "1.00000000");
}

TEST_F(ChartDraw, VisitsOnlyTheVisibleBars) {
    chart::State state;
    const auto series = seriesOf(100000, 0, 60);
    paint(state, series); // the last 160 bars
    const std::size_t bodies = count(Kind::rect);
    EXPECT_GE(bodies, 160u);
    EXPECT_LT(bodies, 2 * 163 + 20); // bodies, volume bars and tags

    // Zoomed out to everything, the bars reduce to buckets: at most about one per point.
    state.fitLast(100000);
    recording_kesto::reset();
    draw(context, state, series, paneWidth, paneHeight);
    EXPECT_LT(count(Kind::rect), 2 * 800 + 20);
}

TEST_F(ChartDraw, DrawsCandleBodiesAsPlainRectanglesOnTheScaledGrid) {
    context.verticalScale = 2;
    chart::State state;
    auto series = seriesOf(3);
    series->bars = {{0, 10, 12, 9, 11, 0}, {day, 11, 13, 10, 12, 0}, {2 * day, 12, 12, 8, 9, 0}};
    state.showVolume = false;
    paint(state, series);
    const chart::Scale& scale = state.scale;
    const auto rects = recording_kesto::callsOf(Kind::rect);
    const auto body =
        std::ranges::find_if(rects, [&](const auto& r) { return r.color == context.palette.negative; });
    ASSERT_NE(body, rects.end());
    EXPECT_EQ(body->radius, 0);
    EXPECT_DOUBLE_EQ(body->y, 2 * scale.y(12));
    EXPECT_DOUBLE_EQ(body->h, 2 * (scale.y(9) - scale.y(12)));
    EXPECT_DOUBLE_EQ(body->x + body->w / 2, 20 + 800 * (2 - state.first + 0.5) / state.visible);
}

TEST_F(ChartDraw, AnEmptyChartShowsOnlyItsMessage) {
    chart::State state;
    state.emptyMessage = "  Loading market history…  ";
    draw(context, state, nullptr, paneWidth, paneHeight);
    EXPECT_THAT(recording_kesto::drawnTexts(), ElementsAre("Loading market history…"));
    EXPECT_EQ(count(Kind::rect), 0u);
    EXPECT_EQ(count(Kind::line), 0u);

    recording_kesto::reset();
    state.emptyMessage = "   ";
    draw(context, state, nullptr, paneWidth, paneHeight);
    EXPECT_TRUE(recording_kesto::calls().empty());

    // A word wider than the plot is a line of its own, shrunk to fit.
    recording_kesto::reset();
    state.emptyMessage = "a " + std::string(400, 'w') + " b";
    draw(context, state, nullptr, paneWidth, paneHeight);
    const auto texts = recording_kesto::callsOf(Kind::text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].text, std::string(400, 'w'));
    EXPECT_LT(recording_kesto::textWidth(texts[1].text, false, texts[1].size), paneWidth - 32 + 1e-9);
}

TEST_F(ChartDraw, WritesTheLegendOfTheLegendBar) {
    chart::State state;
    state.securityKey = "BTC Curncy";
    state.securityName = "Bitcoin";
    auto series = seriesOf(2);
    series->bars = {{0, 10, 12, 9, 10, 1500}, {day, 10, 13, 10, 12, 2.5e9}};
    paint(state, series);
    const auto texts = recording_kesto::drawnTexts();
    for (const char* token :
         {"BTC Bitcoin", "O10.00", "H13.00", "L10.00", "C12.00", "+2.00", "(+20.00%)", "Vol 2.50B"})
        EXPECT_THAT(texts, Contains(std::string{token})) << token;

    // Hovering the first bar: its change is measured against its own open, and a zero change has "+".
    recording_kesto::reset();
    state.pointer(chart::PointerKind::move, 20 + 800 * (0.5 - state.first) / state.visible, 300, 0, 0);
    draw(context, state, series, paneWidth, paneHeight);
    const auto hovered = recording_kesto::drawnTexts();
    EXPECT_THAT(hovered, Contains(std::string{"+0.000000"})); // decimals by its own size
    EXPECT_THAT(hovered, Contains(std::string{"Vol 1.5K"}));
    EXPECT_THAT(hovered, Contains(std::string{"1970-01-01"})); // the hover time box
}

TEST_F(ChartDraw, LabelsOnlyTheTicksOfThePrice) {
    chart::State state;
    auto series = seriesOf(30);
    for (auto& bar : series->bars) bar = {bar.time, 1, 1.2, 0, 1.1, 100};
    paint(state, series);
    // The volume margin takes the scale below zero, but no negative price is labelled.
    ASSERT_LT(state.scale.lo, 0);
    for (const std::string& text : recording_kesto::drawnTexts()) EXPECT_NE(text.front(), '-') << text;
}

TEST_F(ChartDraw, ShowsStudiesAndTheirFailure) {
    chart::State state;
    const auto series = seriesOf(60);
    const std::vector<chart_studies::Spec> studies = {chart_studies::Sma{5}, chart_studies::Rsi{14}};
    ASSERT_TRUE(state.setStudies(studies));
    paint(state, series);
    const auto texts = recording_kesto::drawnTexts();
    EXPECT_TRUE(std::ranges::any_of(texts, [](const std::string& t) { return t.starts_with("SMA 5 "); }));
    EXPECT_TRUE(std::ranges::any_of(texts, [](const std::string& t) { return t.starts_with("RSI 14 "); }));
    EXPECT_THAT(texts, Contains(std::string{"50.0"})); // the RSI pane's one axis label

    chart_studies::List broken = *state.studies;
    broken.set(0, chart_studies::Bollinger{20, 0});
    state.studies = broken;
    recording_kesto::reset();
    draw(context, state, series, paneWidth, paneHeight);
    EXPECT_THAT(recording_kesto::drawnTexts(), Contains(std::string{"Indicator calculation unavailable"}));
}

// With the CVD pane and two oscillators the three sub-panes share 72% of a short plot: 0.24 of
// its height each, where 50 points apiece would leave the price pane almost nothing.
TEST_F(ChartDraw, SubPanesWithTheCvdPaneKeepToTheirShareOfThePlot) {
    chart::State state;
    const auto series = seriesOf(60);
    const std::vector<chart_studies::Spec> studies = {chart_studies::Rsi{14}, chart_studies::Macd{12, 26, 9}};
    ASSERT_TRUE(state.setStudies(studies));
    state.showDelta = true;
    constexpr double plotTop = 112, plotHeight = 200;
    draw(context, state, series, paneWidth, plotTop + plotHeight + 72);
    recording_kesto::reset();
    draw(context, state, series, paneWidth, plotTop + plotHeight + 72);
    const auto texts = recording_kesto::callsOf(Kind::text);
    const auto waiting = std::ranges::find_if(texts, [](const auto& t) { return t.text.starts_with("CVD"); });
    ASSERT_NE(waiting, texts.end());
    const double sub = plotHeight * 0.72 / 3;
    EXPECT_NEAR(waiting->y, plotTop + (plotHeight - 3 * sub) + 2 * sub + 4, 1e-6);
}

TEST_F(ChartDraw, AComparisonFollowsItsSeriesThroughChanges) {
    chart::State state;
    const auto main = seriesOf(10);
    auto other = seriesOf(10);
    for (auto& bar : other->bars) bar = {bar.time, 50, 50, 50, 50, 1};
    state.securityKey = "AAPL";
    state.comparisonSymbol = "SPY";
    state.comparisonBars = other;
    paint(state, main);
    // Scaled at the first visible bar (100 / 50), against the last close 102: 2 × 50 / 102 − 1.
    EXPECT_THAT(recording_kesto::drawnTexts(), Contains(std::string{"CMP SPY  50.00  (-1.96% vs AAPL)"}));

    // The comparison's bars change in place; the held series shows the new close at once.
    other->bars.back() = {other->bars.back().time, 55, 55, 55, 55, 1};
    other->revision = 2;
    recording_kesto::reset();
    draw(context, state, main, paneWidth, paneHeight);
    EXPECT_THAT(recording_kesto::drawnTexts(), Contains(std::string{"CMP SPY  55.00  (+7.84% vs AAPL)"}));
}

TEST_F(ChartDraw, PromptsForAPendingDrawing) {
    chart::State state;
    state.pendingTool = chart::DrawTool::fib;
    paint(state, seriesOf(20));
    EXPECT_THAT(recording_kesto::drawnTexts(),
                Contains(std::string{"Fibonacci: click to place (Esc cancels)"}));
}

TEST_F(ChartDraw, FibonacciLabelsNeverOverlap) {
    chart::State state;
    const auto series = seriesOf(20);
    state.drawings.push_back(
        {chart::DrawTool::fib, {series->bars[5].time, 108}, {series->bars[15].time, 100}});
    paint(state, series);
    std::vector<double> tops;
    for (const auto& text : recording_kesto::callsOf(Kind::text))
        if (text.text.find("  ") == 5) tops.push_back(text.y - 1);
    ASSERT_EQ(tops.size(), 7u);
    std::ranges::sort(tops);
    const double height =
        std::max(std::min(recording_kesto::textWidth("M", true, 9) * 2.2 + 2, state.scale.extent / 7), 1.0);
    for (std::size_t i = 1; i < tops.size(); ++i) EXPECT_GE(tops[i] - tops[i - 1], height - 1e-9);
}

TEST_F(ChartDraw, HeaderSegmentsSkipTheSeparatorsAroundTheSelection) {
    ui::draw::beginSurface(context, ui::surface::workspace);
    const std::array<double, 4> widths = {50, 40, 40, 40};
    chart_legend::segments(context, chart_legend::chartTypeActions, chart_legend::typeLabels, widths, 0, 10,
                           5, 20);
    const auto lines = recording_kesto::callsOf(Kind::line);
    ASSERT_EQ(lines.size(), 2u); // before segments 2 and 3 only
    EXPECT_DOUBLE_EQ(lines[0].x, 10 + 2 + 50 + 40);
    std::vector<ui::ActionId> actions;
    for (const auto& control : context.controls) actions.push_back(control.action);
    EXPECT_THAT(actions, ElementsAre(110, 111, 112, 113));
    EXPECT_EQ(context.controls[0].style, ui::style::selected);

    const chart_legend::HeaderWidths measured = chart_legend::refreshMeasurements();
    EXPECT_DOUBLE_EQ(measured[0], recording_kesto::textWidth("1m", false, 11) + 12);
    double total = 50;
    for (const double w : measured) total += w;
    EXPECT_TRUE(chart_legend::layout(measured, 1, true, total + 60 + 10 + 120).segmentsFit);
    EXPECT_FALSE(chart_legend::layout(measured, 2, true, total + 60 + 10 + 120).segmentsFit);
}

} // namespace
} // namespace chart::chart_draw
