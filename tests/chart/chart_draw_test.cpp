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
#include <optional>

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
    void paint(chart::State& state, const std::shared_ptr<const history::series::Series>& series,
               double width = paneWidth) {
        draw(context, state, series, width, paneHeight);
        recording_kesto::reset();
        draw(context, state, series, width, paneHeight);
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
    const std::pair<double, std::string_view> volumes[] = {
        {999, "999"}, {1500, "1.5K"}, {2.5e6, "2.50M"}, {2.5e9, "2.50B"}};
    for (const auto& [volume, text] : volumes) EXPECT_EQ(chart_legend::volumeText(volume), text) << volume;
    const struct {
        std::optional<int> decimals; // the chart's own price decimals, when it has them
        double price;
        std::string_view text;
    } prices[] = {
        {std::nullopt, 0.005, "0.005000"},
        {std::nullopt, 0.5, "0.5000"},
        {std::nullopt, 12.345, "12.35"},
        {12, 1, "1.00000000"},
    };
    for (const auto& p : prices) {
        chart::State state;
        if (p.decimals) state.priceDecimals = *p.decimals;
        EXPECT_EQ(chart_legend::priceText(state, p.price), p.text) << p.price;
    }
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

// A live update rings the last-price tag while its pulse runs, and asks for frames until it ends;
// with reduce motion the pulse is over at once.
TEST_F(ChartDraw, ALiveUpdateRingsTheLastPriceForAMoment) {
    chart::State state;
    const auto series = seriesOf(200);
    paint(state, series);
    const auto rings = [] {
        return std::ranges::count_if(recording_kesto::callsOf(Kind::stroke),
                                     [](const auto& call) { return call.w == 76 && call.h == 24; });
    };
    struct Case {
        const char* name;
        double age;
        bool reduceMotion;
        bool ringed;
    };
    for (const Case& c :
         {Case{"fresh", 0, false, true}, Case{"fading", 0.59, false, true},
          Case{"over", chart::liveUpdatePulseSeconds, false, false},
          Case{"from the future", -0.1, false, false}, Case{"reduce motion", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        state.reduceMotion = c.reduceMotion;
        state.frameClock = 500;
        state.needsFrame = false;
        state.liveUpdate = chart::LiveUpdate{0, day, 3, state.frameClock - c.age};
        recording_kesto::reset();
        draw(context, state, series, paneWidth, paneHeight);
        EXPECT_EQ(rings(), c.ringed ? 1 : 0);
        EXPECT_TRUE(!c.ringed || state.needsFrame);
    }
}

TEST_F(ChartDraw, DrawsCandleBodiesAsPlainRectanglesOnTheScaledGrid) {
    context.verticalScale = 2;
    chart::State state;
    auto series = seriesOf(3);
    series->bars = {{0, 10, 12, 9, 11, 0}, {day, 11, 13, 10, 12, 0}, {2 * day, 12, 12, 8, 9, 0}};
    state.showVolume = false;
    // The bodies and wicks of the candles: a wick in the colour of its candle's direction, then
    // its body in the same colour.
    const auto candles = [&] {
        paint(state, series);
        std::vector<recording_kesto::Call> bodies, wicks;
        const auto& calls = recording_kesto::calls();
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            const auto &wick = calls[i], &body = calls[i + 1];
            if (wick.kind == Kind::line && body.kind == Kind::rect && wick.color == body.color &&
                (wick.color == context.palette.positive || wick.color == context.palette.negative)) {
                wicks.push_back(wick);
                bodies.push_back(body);
            }
        }
        return std::pair{bodies, wicks};
    };
    const auto [bodies, wicks] = candles();
    ASSERT_EQ(bodies.size(), 3u);
    ASSERT_EQ(wicks.size(), 3u);
    // The falling candle (open 12, close 9) spans what the first candle's wick spans (high 12, low
    // 9), a body three times the first's (open 10, close 11), centred on its own wick.
    const auto& falling = bodies[2];
    EXPECT_EQ(falling.color, context.palette.negative);
    EXPECT_EQ(falling.radius, 0);
    const auto [wickTop, wickBottom] = std::minmax(wicks[0].y, wicks[0].y2);
    EXPECT_NEAR(falling.y, wickTop, 1e-9);
    EXPECT_NEAR(falling.y + falling.h, wickBottom, 1e-9);
    EXPECT_NEAR(falling.h, 3 * bodies[0].h, 1e-9);
    EXPECT_NEAR(falling.x + falling.w / 2, wicks[2].x, 1e-9);

    // Twice the vertical scale doubles every vertical position and nothing else.
    context.verticalScale = 1;
    const auto [single, singleWicks] = candles();
    ASSERT_EQ(single.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(bodies[i].y, 2 * single[i].y, 1e-9) << i;
        EXPECT_NEAR(bodies[i].h, 2 * single[i].h, 1e-9) << i;
        EXPECT_NEAR(bodies[i].x, single[i].x, 1e-9) << i;
    }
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
    state.pointer(ui::PointerKind::move, 20 + 800 * (0.5 - state.first) / state.visible, 300, 0, 0);
    draw(context, state, series, paneWidth, paneHeight);
    const auto hovered = recording_kesto::drawnTexts();
    EXPECT_THAT(hovered, Contains(std::string{"+0.000000"})); // decimals by its own size
    EXPECT_THAT(hovered, Contains(std::string{"Vol 1.5K"}));
    EXPECT_THAT(hovered, Contains(std::string{"1970-01-01"})); // the hover time box
}

// On a narrow plot the legend keeps to its two rows: the volume gives way first, then the change,
// the open, high and low, and then the name after the key; the close always stays.
TEST_F(ChartDraw, ANarrowLegendGivesWayInItsOrder) {
    chart::State state;
    state.securityKey = "BTC Curncy";
    state.securityName = "Bitcoin";
    auto series = seriesOf(2);
    series->bars = {{0, 10, 12, 9, 10, 1500}, {day, 10, 13, 10, 12, 2.5e9}};
    struct Case {
        double width;
        std::vector<std::string> shown, left;
    };
    const Case cases[] = {
        {paneWidth, {"BTC Bitcoin", "O10.00", "C12.00", "(+20.00%)", "Vol 2.50B"}, {}},
        {200, {"BTC Bitcoin", "C12.00"}, {"Vol 2.50B"}},
        {90, {"BTC Bitcoin", "C12.00"}, {"O10.00", "H13.00", "L10.00", "+2.00", "(+20.00%)", "Vol 2.50B"}},
    };
    for (const Case& c : cases) {
        paint(state, series, c.width);
        const auto texts = recording_kesto::drawnTexts();
        for (const std::string& token : c.shown) EXPECT_THAT(texts, Contains(token)) << c.width;
        for (const std::string& token : c.left)
            EXPECT_THAT(texts, ::testing::Not(Contains(token))) << c.width;
    }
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
    // Levels closer together than a label is tall: the labels must push each other apart.
    state.drawings.push_back(
        {chart::DrawTool::fib, {series->bars[5].time, 100.4}, {series->bars[15].time, 100}});
    paint(state, series);
    // Each level's label: its text and the box drawn just before it.
    struct Label {
        recording_kesto::Call box, text;
    };
    std::vector<Label> labels;
    const auto& calls = recording_kesto::calls();
    for (std::size_t i = 1; i < calls.size(); ++i)
        if (calls[i].kind == Kind::text && calls[i].text.find("  ") == 5 && calls[i - 1].kind == Kind::rect)
            labels.push_back({calls[i - 1], calls[i]});
    ASSERT_EQ(labels.size(), 7u);
    std::ranges::sort(labels, {}, [](const Label& l) { return l.box.y; });
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Label& l = labels[i];
        // The text lies in its box, and the box ends before the next one starts.
        EXPECT_GE(l.text.y, l.box.y - 1e-9) << l.text.text;
        EXPECT_LE(l.text.y + recording_kesto::textHeight(l.text.size), l.box.y + l.box.h + 1e-9)
            << l.text.text;
        if (i + 1 < labels.size()) {
            EXPECT_LE(l.box.y + l.box.h, labels[i + 1].box.y + 1e-9) << l.text.text;
        }
    }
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
