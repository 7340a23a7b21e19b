#include "chart/chart_draw.hpp"
#include "chart/chart_markers.hpp"

#include "chart_fixture.hpp"
#include "support/recording_kesto.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace chart::chart_markers
