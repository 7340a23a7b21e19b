#include "chart/chart_draw.hpp"
#include "chart/chart_frame.hpp"
#include "chart/chart_markers.hpp"

#include "chart_fixture.hpp"
#include "support/recording_kesto.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace chart::chart_markers {
namespace {

using ::chart::testing::day;
using ::chart::testing::paneHeight;
using ::chart::testing::paneWidth;
using ::chart::testing::seriesOf;

TEST(ChartMarkers, WritesShortAmounts) {
    const std::pair<std::uint64_t, std::string_view> dollars[] = {
        {950, "950"}, {15000, "15K"}, {14999, "15K"}, {1000000, "1M"}, {1000001, "1M"}, {1500000, "1500K"},
    };
    for (const auto& [value, text] : dollars) EXPECT_EQ(shortDollars(value), text) << value;

    TradeMarker marker;
    EXPECT_EQ(amountText(marker), "amount n/a");
    marker.amountMin = 1001;
    marker.amountMax = 15000;
    EXPECT_EQ(amountText(marker), "$1K-$15K");
    marker.amountMin = 50000001;
    marker.amountMax.reset();
    EXPECT_EQ(amountText(marker), ">$50M");
}

TEST(ChartMarkers, StacksBuysBelowAndSalesAboveTheirBar) {
    recording_kesto::reset();
    ui::Context context;
    const auto series = seriesOf(200);
    ::chart::chart::State state;
    const auto bar = series->bars[195];
    const auto trade = [&](Side side, std::int64_t time) {
        TradeMarker marker;
        marker.traded = time + day / 2;
        marker.filed = time + 10 * day;
        marker.side = side;
        return marker;
    };
    state.congressMarkers.markers = {trade(Side::purchase, bar.time), trade(Side::purchase, bar.time),
                                     trade(Side::sale, bar.time),
                                     trade(Side::purchase, series->bars[0].time)};
    // Two frames: the first arms the reveal, which reduce motion completes at once.
    chart_draw::draw(context, state, series, paneWidth, paneHeight);
    chart_draw::draw(context, state, series, paneWidth, paneHeight);

    const auto& placed = state.congressMarkers.placed;
    ASSERT_EQ(placed.size(), 3u) << "the first bar is out of view";
    const double r = placed[0].radius;
    EXPECT_EQ(placed[0].x, placed[2].x);
    EXPECT_DOUBLE_EQ(placed[0].y, state.scale.y(bar.low) + r + 6);
    EXPECT_DOUBLE_EQ(placed[1].y, state.scale.y(bar.low) + 3 * r + 7);
    EXPECT_DOUBLE_EQ(placed[2].y, state.scale.y(bar.high) - (r + 6));

    state.showCongress = false;
    chart_draw::draw(context, state, series, paneWidth, paneHeight);
    EXPECT_TRUE(state.congressMarkers.placed.empty());
}

constexpr std::int64_t firstBar = 10 * day;

TradeMarker tradeOn(std::size_t bar, Side side, std::string name = {}) {
    TradeMarker marker;
    marker.traded = firstBar + static_cast<std::int64_t>(bar) * day + day / 2;
    marker.filed = marker.traded + 10 * day;
    marker.politician = std::move(name);
    marker.side = side;
    return marker;
}

// A laid-out frame over 100 daily bars (low 97, high 102 and up): a plot 800 points wide from y 112,
// prices 0..200 over 400 points, bars 60..99 in view, fully revealed.
struct Placement {
    std::shared_ptr<history::series::Series> series = seriesOf(100, firstBar);
    chart_frame::Frame frame{canvas::Canvas{1}, ui::theme::darkPalette};
    ::chart::chart::State state;

    Placement() {
        frame.bars = series->bars;
        frame.plotWidth = 800;
        frame.plotTop = 112;
        frame.plotHeight = 400;
        frame.priceHeight = 400;
        frame.first = 60;
        frame.visible = 40;
        frame.scale = {0, 200, 400, 112, false};
        frame.cutoff = std::numeric_limits<double>::infinity();
        state.congressMarkers.source = 1;
    }
    const std::vector<PlacedMarker>& place(std::vector<TradeMarker> markers) {
        state.congressMarkers.markers = std::move(markers);
        chart_markers::place(frame, state);
        return state.congressMarkers.placed;
    }
};

TEST(ChartMarkers, StacksEveryMarkerOfACrowdedDay) {
    struct Case {
        std::string_view day;
        std::vector<Side> sides;
        // Per marker in list order: the stack position, negative above the high.
        std::vector<int> stack;
    };
    const Case cases[] = {
        {"two buys and a sale", {Side::purchase, Side::purchase, Side::sale}, {0, 1, -1}},
        {"sales of both kinds", {Side::sale, Side::salePartial, Side::sale}, {-1, -2, -3}},
        {"exchanges and others below", {Side::exchange, Side::other, Side::purchase}, {0, 1, 2}},
        {"sides interleaved", {Side::sale, Side::purchase, Side::salePartial, Side::other}, {-1, 0, -2, 1}},
        {"a stack longer than the pane", std::vector<Side>(60, Side::purchase),
         [] {
             std::vector<int> stack(60);
             for (int i = 0; i < 60; ++i) stack[static_cast<std::size_t>(i)] = i;
             return stack;
         }()},
    };
    for (const Case& c : cases) {
        Placement p;
        std::vector<TradeMarker> markers;
        for (const Side side : c.sides) markers.push_back(tradeOn(80, side));
        const auto& placed = p.place(markers);
        ASSERT_EQ(placed.size(), c.stack.size()) << c.day;
        const auto& bar = p.series->bars[80];
        const double r = 7; // 20-point bars
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const int at = c.stack[i];
            const double y = at >= 0 ? p.frame.scale.y(bar.low) + r + 6 + (2 * r + 1) * at
                                     : p.frame.scale.y(bar.high) - (r + 6) - (2 * r + 1) * (-at - 1);
            EXPECT_EQ(placed[i].marker, i) << c.day;
            EXPECT_DOUBLE_EQ(placed[i].x, p.frame.x(80)) << c.day << " " << i;
            EXPECT_DOUBLE_EQ(placed[i].y, y) << c.day << " " << i;
            EXPECT_DOUBLE_EQ(placed[i].radius, r) << c.day;
        }
    }
}

TEST(ChartMarkers, PlacesOnlyMarkersOfBarsInView) {
    // Bars 50 to 90 in view.
    Placement p;
    p.frame.first = 50;
    TradeMarker early = tradeOn(0, Side::purchase);
    early.traded = firstBar - day;
    TradeMarker late = tradeOn(0, Side::purchase);
    late.traded = 253402300800;
    const auto& placed =
        p.place({early, tradeOn(10, Side::purchase), tradeOn(49, Side::sale), tradeOn(50, Side::sale),
                 tradeOn(90, Side::other), tradeOn(91, Side::other), late});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].marker, 3u);
    EXPECT_EQ(placed[1].marker, 4u);

    // At most 2000 markers are placed in one paint.
    EXPECT_EQ(p.place(std::vector<TradeMarker>(2001, tradeOn(80, Side::purchase))).size(), 2000u);
}

TEST(ChartMarkers, SizesMarkersByBarWidth) {
    const std::pair<double, double> radii[] = {{5, 4}, {10, 4.5}, {20, 7}, {40, 7}};
    for (const auto& [width, radius] : radii) {
        Placement p;
        p.frame.visible = 800 / width;
        p.frame.first = 100 - p.frame.visible;
        const auto& placed = p.place({tradeOn(99, Side::purchase)});
        ASSERT_EQ(placed.size(), 1u) << width;
        EXPECT_DOUBLE_EQ(placed[0].radius, radius) << width;
    }
}

TEST(ChartMarkers, PopsInFromTheLeftAfterTheReveal) {
    // Just short of half way through the pop-in a marker near the plot's left edge is almost
    // grown, one in the middle overshoots, one at the right edge has not begun.
    Placement p;
    p.state.congressMarkers.popIn.progress = 0.49;
    auto placed =
        p.place({tradeOn(60, Side::purchase), tradeOn(80, Side::purchase), tradeOn(99, Side::purchase)});
    ASSERT_EQ(placed.size(), 2u);
    const auto ease = [](double t) {
        return 1 + 2.70158 * std::pow(t - 1, 3) + 1.70158 * std::pow(t - 1, 2);
    };
    // The delay is half the pop-in times the marker's x across the plot: bars 60 and 80 stand at
    // 10 and 410 of 800 points.
    EXPECT_DOUBLE_EQ(placed[0].scale, ease((0.49 - 0.5 * 10 / 800) / 0.5));
    EXPECT_DOUBLE_EQ(placed[1].scale, ease((0.49 - 0.5 * 410 / 800) / 0.5));
    EXPECT_GT(placed[1].scale, 1);
    EXPECT_DOUBLE_EQ(placed[1].radius, 7 * placed[1].scale);

    // A bar the reveal has not reached keeps its marker hidden whatever the pop-in.
    p.state.congressMarkers.popIn.progress = 1;
    p.frame.cutoff = 70;
    p.frame.soft = 4;
    placed = p.place({tradeOn(60, Side::purchase), tradeOn(80, Side::purchase)});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].marker, 0u);
}

TEST(ChartMarkers, HoversTheNearestMarkerAndTheFirstOfATie) {
    Placement p;
    p.state.hoverInPlot = true;
    const std::vector<TradeMarker> markers{tradeOn(80, Side::purchase), tradeOn(80, Side::purchase),
                                           tradeOn(81, Side::purchase)};
    // Radius 7: the first marker of a bar 13 points under its low, the second 15 points further.
    const double x = p.frame.x(80);
    const double top = p.frame.scale.y(p.series->bars[80].low) + 13;
    const double next = p.frame.scale.y(p.series->bars[81].low) + 13;
    const struct {
        double x, y;
        std::optional<std::size_t> hovered;
    } cases[] = {
        {x, top, 0},              // on the first
        {x + 1, top + 14, 1},     // nearer the second
        {x, top + 7.5, 0},        // half way between the two: the first wins
        {x + 10.1, top + 20, {}}, // beyond every marker's reach
        {x + 20, next + 9.9, 2},  // within the slack of the next bar's marker
    };
    for (const auto& c : cases) {
        p.state.hoverX = c.x;
        p.state.hoverY = c.y;
        p.place(markers);
        EXPECT_EQ(p.state.congressMarkers.hovered, c.hovered) << c.x << "," << c.y;
    }
    p.state.hoverInPlot = false;
    p.place(markers);
    EXPECT_FALSE(p.state.congressMarkers.hovered);
}

TEST(ChartMarkers, DrawsACrowdedDayInsideThePricePane) {
    recording_kesto::reset();
    ui::Context context;
    const auto series = seriesOf(200);
    ::chart::chart::State state;
    state.congressMarkers.markers.assign(80, {});
    for (TradeMarker& marker : state.congressMarkers.markers) {
        marker.traded = series->bars[195].time + day / 2;
        marker.side = Side::purchase;
    }
    chart_draw::draw(context, state, series, paneWidth, paneHeight);
    recording_kesto::reset();
    chart_draw::draw(context, state, series, paneWidth, paneHeight);
    ASSERT_EQ(state.congressMarkers.placed.size(), 80u);

    // Every marker disc is drawn while the price pane's clip is the innermost one.
    const Color32 fill = markerStyle(Party::unknown, context.palette).fill;
    const double radius = state.congressMarkers.placed[0].radius;
    std::vector<const recording_kesto::Call*> clips;
    std::size_t discs = 0;
    for (const auto& call : recording_kesto::calls()) {
        if (call.kind == recording_kesto::Kind::clip) clips.push_back(&call);
        if (call.kind == recording_kesto::Kind::unclip) clips.pop_back();
        if (call.kind != recording_kesto::Kind::rect || call.color != fill || call.radius != radius) continue;
        ++discs;
        ASSERT_FALSE(clips.empty());
        EXPECT_DOUBLE_EQ(clips.back()->y, state.topInset);
        EXPECT_DOUBLE_EQ(clips.back()->y + clips.back()->h, paneHeight - state.bottomInset);
    }
    EXPECT_EQ(discs, 80u);
}

} // namespace
} // namespace chart::chart_markers
