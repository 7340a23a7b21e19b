#include "chart/chart.hpp"

#include "chart_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace chart::chart {
namespace {

using chart_drawings::Drawing;
using ui::PointerKind;
using namespace ::chart::testing;

// 100 daily bars, ten positions across the plot: bar i is centred at x = 20 + 80 × (i − 90 + 0.5).
State chartOf100() {
    State state = framed(seriesOf(100));
    state.first = 90;
    state.visible = 10;
    state.intervalSeconds = day;
    return state;
}

void click(State& state, double x, double y, double releaseX, double releaseY) {
    state.pointer(PointerKind::press, x, y, 0, 0);
    state.pointer(PointerKind::release, releaseX, releaseY, 0, 0);
}

TEST(ChartPointer, AClickStaysWithinSixPoints) {
    const std::tuple<double, double, bool> cases[] = {{3, 4, true}, {7, 0, false}, {0, 6, true}};
    for (const auto& [dx, dy, selects] : cases) {
        State state = chartOf100();
        state.drawings.push_back({DrawTool::vertical, {seriesOf(100)->bars[95].time, 50}, {}});
        const double x = 20 + 80 * 5.5; // the line's x
        click(state, x + dx, 300, x + dx, 300 + dy);
        EXPECT_EQ(state.selection.has_value(), selects) << dx << "," << dy;
    }
    // A press that wandered away and came back is no click.
    State state = chartOf100();
    state.drawings.push_back({DrawTool::vertical, {seriesOf(100)->bars[95].time, 50}, {}});
    state.pointer(PointerKind::press, 460, 300, 0, 0);
    state.pointer(PointerKind::drag, 467, 300, 7, 0);
    state.pointer(PointerKind::drag, 460, 300, -7, 0);
    state.pointer(PointerKind::release, 460, 300, 0, 0);
    EXPECT_FALSE(state.selection);
}

TEST(ChartPointer, ADragKeepsTheModeItStartedIn) {
    State state = chartOf100();
    state.pointer(PointerKind::press, 860, 300, 0, 0);    // on the price axis
    state.pointer(PointerKind::drag, 400, 330, -460, 30); // now over the plot
    ASSERT_TRUE(state.manualScale);
    EXPECT_LT(state.manualScale->lo, 0); // dragging down widened the range
    EXPECT_GT(state.manualScale->hi, 200);
    EXPECT_DOUBLE_EQ(state.first, 90);
    state.pointer(PointerKind::release, 400, 330, 0, 0);
    EXPECT_EQ(state.dragMode, DragMode::none);

    // The plot pans, and a manual scale follows vertically.
    state.pointer(PointerKind::press, 400, 300, 0, 0);
    const Scale before = *state.manualScale;
    state.pointer(PointerKind::drag, 480, 340, 80, 40);
    EXPECT_DOUBLE_EQ(state.first, 89);
    EXPECT_GT(state.manualScale->lo, before.lo);

    // With a tool waiting for placement, dragging does not pan.
    state.pendingTool = DrawTool::trend;
    state.pointer(PointerKind::drag, 560, 340, 80, 0);
    EXPECT_DOUBLE_EQ(state.first, 89);
}

TEST(ChartPointer, ScrollZoomsAroundThePointerAndPansSideways) {
    State state = chartOf100();
    state.pointer(PointerKind::scroll, 420, 300, 0, 10); // factor e^0.25 around the middle
    EXPECT_NEAR(state.visible, 10 / std::exp(0.25), 1e-9);
    EXPECT_NEAR(state.first + state.visible / 2, 95, 1e-9);

    State sideways = chartOf100();
    sideways.pointer(PointerKind::scroll, 420, 300, 80, 0); // no zoom, one bar back
    EXPECT_DOUBLE_EQ(sideways.visible, 10);
    EXPECT_DOUBLE_EQ(sideways.first, 89);

    State outside = chartOf100();
    outside.pointer(PointerKind::scroll, 5, 300, 0, 20);
    EXPECT_DOUBLE_EQ(outside.visible, 10);
}

TEST(ChartPointer, PlacesDrawingsOneShot) {
    State state = chartOf100();
    const auto& bars = state.bars->bars;
    state.pendingTool = DrawTool::trend;
    click(state, 60, state.scale.y(150), 60, state.scale.y(150)); // bar 90
    ASSERT_TRUE(state.firstPoint);
    EXPECT_TRUE(state.drawings.empty());
    click(state, 780, state.scale.y(50), 780, state.scale.y(50)); // bar 99
    ASSERT_EQ(state.drawings.size(), 1u);
    EXPECT_EQ(state.drawings[0].tool, DrawTool::trend);
    EXPECT_EQ(state.drawings[0].a.ts, bars[90].time);
    EXPECT_NEAR(state.drawings[0].b.price, 50, 1e-9);
    EXPECT_EQ(state.pendingTool, DrawTool::none);
    EXPECT_FALSE(state.firstPoint);

    // A price level left of the first bar keeps its extrapolated time.
    state.first = -5;
    state.pendingTool = DrawTool::horizontal;
    click(state, 60, state.scale.y(120), 60, state.scale.y(120)); // position −4.5
    ASSERT_EQ(state.drawings.size(), 2u);
    EXPECT_EQ(state.drawings[1].a.ts, bars[0].time - 5 * day);
    EXPECT_EQ(state.drawings[1].a, state.drawings[1].b);
    EXPECT_NEAR(chart_drawings::indexAt(state.bars->view(), state.drawings[1].a.ts, day), -5, 1e-12);
}

TEST(ChartPointer, SelectsTheEarliestDrawingHitAndDeletesIt) {
    State state = chartOf100();
    state.drawings = {{DrawTool::horizontal, {0, 100}, {0, 100}},
                      {DrawTool::horizontal, {0, 101}, {0, 101}},
                      {DrawTool::fib, {state.bars->bars[91].time, 200}, {state.bars->bars[95].time, 100}}};
    const double y = state.scale.y(100.5);
    click(state, 400, y, 400, y);
    EXPECT_EQ(state.selection, 0u);

    // The fib's 0.5 level at price 150, between its two points only.
    click(state, 300, state.scale.y(150) + 2, 300, state.scale.y(150) + 2);
    EXPECT_EQ(state.selection, 2u);
    click(state, 700, state.scale.y(150), 700, state.scale.y(150));
    EXPECT_FALSE(state.selection);

    click(state, 400, y, 400, y);
    state.deleteSelected();
    ASSERT_EQ(state.drawings.size(), 2u);
    EXPECT_EQ(state.drawings[0].a.price, 101);
    EXPECT_FALSE(state.selection);
    state.deleteSelected(); // nothing selected: nothing happens
    EXPECT_EQ(state.drawings.size(), 2u);
}

TEST(ChartPointer, DoubleClicksResetByZone) {
    State state = chartOf100();
    state.manualScale = Scale{1, 2, 400, 112, false};
    state.pointer(PointerKind::doubleClick, 860, 300, 0, 0);
    EXPECT_FALSE(state.manualScale);

    state.pointer(PointerKind::doubleClick, 400, 300, 0, 0);
    EXPECT_DOUBLE_EQ(state.visible, 800.0 / (800.0 / 103)); // the last 160 of 100 bars: all, and three empty

    State placing = chartOf100();
    placing.pendingTool = DrawTool::vertical;
    placing.pointer(PointerKind::doubleClick, 400, 300, 0, 0);
    EXPECT_EQ(placing.dragMode, DragMode::plot);
    EXPECT_TRUE(placing.press.active);
    EXPECT_DOUBLE_EQ(placing.visible, 10);
}

} // namespace
} // namespace chart::chart
