#include "chart/chart.hpp"

#include "chart_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chart::chart {
namespace {

using namespace ::chart::testing;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

State withBars(std::uint64_t count) {
    State state;
    state.plotWidth = 800;
    state.barCount = count;
    return state;
}

TEST(ChartView, FitsTheLastBarsWithinTheSpacingLimits) {
    State state = withBars(1000);
    state.fitLast(160);
    EXPECT_DOUBLE_EQ(state.visible, 163);
    EXPECT_DOUBLE_EQ(state.first, 840);

    State few = withBars(3);
    few.fitLast(160);
    EXPECT_DOUBLE_EQ(few.visible, 800.0 / 120);
    EXPECT_DOUBLE_EQ(few.first + few.visible, 6);

    State none = withBars(0);
    none.fitLast(160);
    EXPECT_EQ(none.visible, 0);
    EXPECT_EQ(none.first, 0);
    none.zoomAt(2, 0.5);
    none.panNow(3);
    EXPECT_EQ(none.visible, 0);
    EXPECT_EQ(none.first, 0);
}

TEST(ChartView, IgnoresZoomFactorsThatSayNothing) {
    for (const double factor : {1.0, 0.0, -2.0, inf, nan}) {
        State state = withBars(1000);
        state.fitLast(160);
        state.initialFitPending = true;
        state.zoomAt(factor, 0.5);
        EXPECT_DOUBLE_EQ(state.visible, 163) << factor;
        EXPECT_TRUE(state.initialFitPending) << factor;
    }
    State state = withBars(1000);
    state.fitLast(160);
    state.zoomAt(1e9, 0.5);
    EXPECT_DOUBLE_EQ(state.plotWidth / state.visible, maxBarSpacing);
}

TEST(ChartView, PanningStopsAtTheEdges) {
    State state = withBars(100);
    state.fitLast(50);
    state.panNow(-10000);
    EXPECT_DOUBLE_EQ(state.first + state.visible, 5);
    state.panNow(10000);
    EXPECT_DOUBLE_EQ(state.first + state.visible, 100 + 0.8 * state.visible);
    state.rangeFit = 3;
    state.panNow(nan);
    EXPECT_TRUE(state.rangeFit);
    state.panNow(-1);
    EXPECT_FALSE(state.rangeFit);
}

TEST(ChartView, FitsRangePresetsByTheLastBarsTime) {
    State state = withBars(0);
    const auto daily = seriesOf(400);
    state.fitRangeNow(daily->view(), 2); // 1M: the bars of the last 30 days, both ends included
    EXPECT_EQ(state.rangeFit, 2);
    EXPECT_DOUBLE_EQ(state.visible, 31 + 3);
    state.fitRangeNow(daily->view(), 8);
    EXPECT_TRUE(state.fitAll);
    EXPECT_FALSE(state.rangeFit);

    // The year to date on 1 January at midnight still shows two bars.
    const auto newYear = seriesOf(10, 1704067200 - 9 * day); // ends 2024-01-01 00:00 UTC
    state.fitRangeNow(newYear->view(), 5);
    EXPECT_EQ(state.rangeFit, 5);
    EXPECT_DOUBLE_EQ(state.visible, 800.0 / 120); // two bars and three empty positions, capped
}

TEST(ChartView, GuardsTheScaleAgainstBadFactorsAndMoves) {
    const Scale start{10, 20, 100, 0, false};
    for (const double factor : {nan, inf, 0.0, -1.0, 1e-320}) {
        Scale scale = start;
        scale.stretch(factor);
        EXPECT_EQ(scale, start) << factor;
    }
    Scale zoomed = start;
    zoomed.stretch(2);
    EXPECT_DOUBLE_EQ(zoomed.lo, 12.5);
    EXPECT_DOUBLE_EQ(zoomed.hi, 17.5);

    Scale log{1, 100, 100, 0, true};
    log.stretch(0.5);
    EXPECT_NEAR(log.lo, 0.1, 1e-12);
    EXPECT_NEAR(log.hi, 1000, 1e-9);

    Scale panned = start;
    panned.pan(50);
    EXPECT_DOUBLE_EQ(panned.lo, 15);
    EXPECT_DOUBLE_EQ(panned.hi, 25);
    for (const double dy : {nan, inf, -1e6}) { // the last would push the low end to 0
        Scale scale{1, 100, 100, 0, true};
        scale.pan(dy);
        EXPECT_EQ(scale, (Scale{1, 100, 100, 0, true})) << dy;
    }
    Scale flat = start;
    flat.extent = 0;
    flat.pan(5);
    EXPECT_EQ(flat.lo, 10);
}

TEST(ChartView, ZoomAnimatesFromTheShownViewToTheTarget) {
    State state = withBars(1000);
    state.reduceMotion = false;
    state.fitLast(160);
    state.zoom(1.25);
    ASSERT_TRUE(state.animation.pending);
    EXPECT_DOUBLE_EQ(state.visible, 163); // still the shown view
    const double target = state.animation.toSpacing;
    EXPECT_DOUBLE_EQ(target, 1.25 * 800 / 163);

    state.frameClock = 10;
    state.stepAnimation();
    EXPECT_TRUE(state.animation.started);
    EXPECT_TRUE(state.needsFrame);
    EXPECT_DOUBLE_EQ(state.visible, 163);
    state.frameClock = 10.16;
    state.stepAnimation();
    EXPECT_GT(state.plotWidth / state.visible, 800.0 / 163);
    EXPECT_LT(state.plotWidth / state.visible, target);
    state.frameClock = 10.32;
    state.stepAnimation();
    EXPECT_FALSE(state.animation.running());
    EXPECT_DOUBLE_EQ(state.plotWidth / state.visible, target);

    State still = withBars(1000);
    still.fitLast(160);
    still.zoom(1.25); // reduce motion: at once
    EXPECT_FALSE(still.animation.running());
    EXPECT_DOUBLE_EQ(still.plotWidth / still.visible, target);
}

TEST(ChartView, PanningByBarsAnimatesFromTheShownViewOnwardToTheNextTarget) {
    State state = withBars(1000);
    state.reduceMotion = false;
    state.fitLast(160);
    const double end = state.first + state.visible;
    state.pan(-5);
    ASSERT_TRUE(state.animation.pending);
    EXPECT_DOUBLE_EQ(state.first + state.visible, end) << "still the shown view";
    EXPECT_DOUBLE_EQ(state.animation.toEnd, end - 5);
    state.pan(-5);
    EXPECT_DOUBLE_EQ(state.animation.fromEnd, end) << "as a zoom, from the view shown";
    EXPECT_DOUBLE_EQ(state.animation.toEnd, end - 10) << "onward from the first press's target";

    State still = withBars(1000);
    still.fitLast(160);
    still.pan(-5); // reduce motion: at once
    EXPECT_FALSE(still.animation.running());
    EXPECT_DOUBLE_EQ(still.first + still.visible, end - 5);
    State none = withBars(0);
    none.pan(5);
    EXPECT_FALSE(none.animation.running());
}

TEST(ChartView, FirstFitFollowsALoadingSeriesAndItsFocusTime) {
    State state;
    state.plotWidth = 800;
    const auto loading = seriesOf(300);
    state.bindInitialBars(loading, false);
    EXPECT_TRUE(state.initialFitPending);
    EXPECT_DOUBLE_EQ(state.visible, 163);
    state.bindInitialBars(loading, true);
    EXPECT_FALSE(state.initialFitPending);

    // A focus time before the first bar waits for older bars.
    State early;
    early.plotWidth = 800;
    early.focusTime = 1000;
    early.bindInitialBars(loading, true);
    EXPECT_TRUE(early.initialFitPending);
    EXPECT_EQ(early.focusTime, 1000u);

    // One inside a bar centres that bar.
    State focused;
    focused.plotWidth = 800;
    focused.initialBarCount = jumpBars;
    focused.focusTime = static_cast<std::uint64_t>(loading->bars[100].time + 3600) * 1000;
    focused.bindInitialBars(loading, true);
    EXPECT_FALSE(focused.initialFitPending);
    EXPECT_FALSE(focused.focusTime);
    EXPECT_DOUBLE_EQ(focused.first + focused.visible / 2, 100.5);
}

TEST(ChartView, FrameSynchronisationKeepsTheViewSteady) {
    const auto series = seriesOf(1000);
    State state = framed(series);
    EXPECT_DOUBLE_EQ(state.plotWidth, 800);
    EXPECT_DOUBLE_EQ(state.plotHeight, 400);
    EXPECT_DOUBLE_EQ(state.visible, 163);
    EXPECT_EQ(state.bars, series);

    // A resize keeps the spacing and the right edge.
    const double rightEdge = state.first + state.visible;
    state.synchronize(paneWidth + 400, paneHeight, series);
    EXPECT_DOUBLE_EQ(state.plotWidth / state.visible, 800.0 / 163);
    EXPECT_DOUBLE_EQ(state.first + state.visible, rightEdge);

    // Following all bars, a streamed change of the same series refits.
    state.fitLast(1000);
    state.fitAll = true;
    series->bars.push_back({series->bars.back().time + day, 1, 1, 1, 1, 1});
    series->revision = 2;
    state.synchronize(paneWidth + 400, paneHeight, series);
    EXPECT_EQ(state.barCount, 1001u);
    EXPECT_EQ(state.barsRevision, 2u);
    EXPECT_TRUE(state.fitAll);

    // Bars gone: hover and press are dropped and the reveal is armed again.
    state.hoverInPlot = true;
    state.reveal.pending = false;
    state.synchronize(paneWidth, paneHeight, nullptr);
    EXPECT_FALSE(state.bars);
    EXPECT_FALSE(state.hoverInPlot);
    EXPECT_TRUE(state.reveal.pending);
    EXPECT_EQ(state.visible, 0);
}

TEST(ChartView, CursorFollowsTheZoneAndTheDrag) {
    State state = framed(seriesOf(100));
    const std::tuple<DragMode, DrawTool, double, double, ui::Cursor> cases[] = {
        {DragMode::plot, DrawTool::none, 0, 0, ui::Cursor::closedHand},
        {DragMode::plot, DrawTool::trend, 0, 0, ui::Cursor::crosshair},
        {DragMode::priceAxis, DrawTool::none, 0, 0, ui::Cursor::resizeUpDown},
        {DragMode::timeAxis, DrawTool::none, 0, 0, ui::Cursor::resizeLeftRight},
        {DragMode::none, DrawTool::none, 400, 300, ui::Cursor::arrow},
        {DragMode::none, DrawTool::fib, 400, 300, ui::Cursor::crosshair},
        {DragMode::none, DrawTool::none, 400, 520, ui::Cursor::resizeLeftRight},
        {DragMode::none, DrawTool::none, 860, 300, ui::Cursor::resizeUpDown},
        {DragMode::none, DrawTool::none, 10, 300, ui::Cursor::arrow},
    };
    for (const auto& [drag, tool, x, y, cursor] : cases) {
        state.dragMode = drag;
        state.pendingTool = tool;
        EXPECT_EQ(state.cursorAt(x, y), cursor) << x << "," << y;
    }
    state.dragMode = DragMode::none;
    state.pendingTool = DrawTool::none;
    EXPECT_TRUE(state.contextAt(400, 300));
    state.pendingTool = DrawTool::trend;
    EXPECT_FALSE(state.contextAt(400, 300));
    State unpainted;
    EXPECT_EQ(unpainted.cursorAt(400, 300), ui::Cursor::arrow);
}

TEST(ChartView, AnchorSnapsAndExtrapolates) {
    const auto series = seriesOfCloses({10, 20, 30});
    series->bars[1] = {day, 20, 24, 16, 22, 1}; // open 20 and close 22 both 1 from 21
    State state = framed(series);
    state.magnet = true;
    state.first = 0;
    state.visible = 8;
    state.hoverX = plotLeft + 1.5 * 100; // bar 1
    state.hoverY = state.scale.y(21);
    EXPECT_EQ(state.anchor()->price, 20);
    EXPECT_EQ(state.anchor()->ts, day);

    state.hoverX = plotLeft + 6.5 * 100; // four bars past the last
    state.intervalSeconds = day;
    EXPECT_EQ(state.anchor()->ts, 6 * day);
    EXPECT_NEAR(state.anchor()->price, 21, 1e-9); // no snap beyond the bars
    state.first = -10;
    state.hoverX = plotLeft; // ten bars before the first: clamped to the epoch
    EXPECT_EQ(state.anchor()->ts, 0);
    EXPECT_EQ(state.anchor()->price, 10); // left of the bars the first bar snaps

    State empty;
    EXPECT_FALSE(empty.anchor());
}

TEST(ChartView, NamesWhyAChartIsEmpty) {
    using history::history_store::FailReason;
    const std::tuple<HistoryStatus, bool, std::string_view> cases[] = {
        {{true, false, {}}, true, "Offline · no cached market history"},
        {{true, false, {}}, false, "Loading market history…"},
        {{false, false, {}}, false, "No market history for this interval and range"},
        {{false, true, {}}, false, "Market history request failed"},
        {{false, true, FailReason::network}, false, "Market history network request failed"},
        {{false, true, FailReason::provider}, true, "Market history provider request failed"},
        {{false, true, FailReason::unreadableReply}, false, "Cannot read market history response"},
        {{false, true, FailReason::invalidHistory}, false, "Provider returned invalid market history"},
        {{false, true, FailReason::cache}, false, "Market history cache failed"},
    };
    for (const auto& [status, offline, text] : cases) EXPECT_EQ(chartEmptyMessage(status, offline), text);
}

} // namespace
} // namespace chart::chart
