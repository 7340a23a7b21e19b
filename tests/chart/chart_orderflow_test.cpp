// The footprint builder, its hit test and volume texts, and the time projection the order-flow
// layers share.
#include "chart/chart_footprint.hpp"
#include "chart/chart_orderflow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using chart::chart_footprint::Coverage;
using market::market_types::Bar;
using market::orderflow::Flow;
using market::orderflow::Identity;
using market::orderflow::Trade;

constexpr std::uint64_t start = 1'700'000'000'000; // ms
constexpr std::uint64_t now = start + 10 * 60'000;

std::vector<Bar> minuteBars(std::size_t count, std::uint64_t first = start) {
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < count; ++i)
        bars.push_back({static_cast<std::int64_t>(first / 1000 + i * 60), 100, 110, 90, 105, 1});
    return bars;
}

struct Recorded {
    std::unique_ptr<Flow> flow = std::make_unique<Flow>(*Identity::make("BTC", true), start);
    std::uint64_t tid = 0;

    void trade(std::uint64_t time, double price, double size, bool sell) {
        ASSERT_TRUE(flow->recordTrade({++tid, time, price, size, sell}, time));
    }
    market::orderflow::FlowView view() const { return flow->view(now); }
};

chart::chart_footprint::Config config(double visible = 10) { return {0, visible, 60, 90, 110, 18 * 20}; }

TEST(Footprint, SplitsColumnsIntoRowsAndMarksImbalances) {
    Recorded recorded;
    // Column 0, row [100, 101): sell 3 against buy 1 is a sell imbalance.
    recorded.trade(start + 1000, 100.5, 3, true);
    recorded.trade(start + 2000, 100.2, 1, false);
    // Column 1, row [100, 101): sell 3 against buy 1.01 is neither.
    recorded.trade(start + 61'000, 100.5, 3, true);
    recorded.trade(start + 62'000, 100.5, 1.01, false);
    // Column 2: one side only is neither.
    recorded.trade(start + 121'000, 104, 5, false);
    // Exactly at column 3's end with no bar after it: unassigned.
    const std::vector<Bar> bars = minuteBars(4);
    recorded.trade(start + 240'000, 104, 1, false);

    const auto footprint = chart::chart_footprint::build(config(), bars, recorded.view());
    ASSERT_TRUE(footprint) << base::errorName(footprint.error());
    EXPECT_EQ(footprint->priceStep, 1);
    ASSERT_EQ(footprint->columns.size(), 4u);
    ASSERT_EQ(footprint->cells.size(), 3u);
    const auto& first = footprint->cells[0];
    EXPECT_EQ(first.price_low, 100);
    EXPECT_EQ(first.price_high, 101);
    EXPECT_TRUE(first.sellImbalance);
    EXPECT_FALSE(first.buyImbalance);
    EXPECT_FALSE(footprint->cells[1].sellImbalance);
    EXPECT_FALSE(footprint->cells[1].buyImbalance);
    EXPECT_FALSE(footprint->cells[2].buyImbalance);
    EXPECT_EQ(footprint->columns[0].cellCount, 1u);
    EXPECT_EQ(footprint->columns[0].coverage, Coverage::complete);
    EXPECT_EQ(footprint->columns[3].coverage, Coverage::complete);
    EXPECT_EQ(footprint->unassigned, 0u); // past the last column: ignored, not unassigned
    EXPECT_FALSE(footprint->truncated);
}

TEST(Footprint, ATradeAtAColumnsEndBelongsToTheNext) {
    Recorded recorded;
    recorded.trade(start + 60'000, 100.5, 1, false);
    std::vector<Bar> bars = minuteBars(1);
    bars.push_back({static_cast<std::int64_t>(start / 1000 + 60), 100, 110, 90, 105, 1});
    const auto footprint = chart::chart_footprint::build(config(), bars, recorded.view());
    ASSERT_TRUE(footprint);
    ASSERT_EQ(footprint->cells.size(), 1u);
    EXPECT_EQ(footprint->cells[0].bar, 1u);

    // With the next bar starting later, the same trade falls between the columns.
    bars[1].time += 60;
    const auto gapped = chart::chart_footprint::build(config(), bars, recorded.view());
    ASSERT_TRUE(gapped);
    EXPECT_TRUE(gapped->cells.empty());
    EXPECT_EQ(gapped->unassigned, 1u);
}

TEST(Footprint, KeepsTheNewest128ColumnsAndRefusesBadInput) {
    Recorded recorded;
    const std::vector<Bar> bars = minuteBars(200, start - 190 * 60'000);
    const auto footprint = chart::chart_footprint::build(config(200), bars, recorded.view());
    ASSERT_TRUE(footprint);
    EXPECT_EQ(footprint->columns.size(), 128u);
    EXPECT_EQ(footprint->firstBar, 72u);
    EXPECT_TRUE(footprint->truncated);

    auto bad = config();
    bad.visible = 0;
    EXPECT_EQ(chart::chart_footprint::build(bad, bars, recorded.view()).error(),
              base::Error::InvalidFootprintConfig);
    bad = config();
    bad.scaleLow = bad.scaleHigh;
    EXPECT_EQ(chart::chart_footprint::build(bad, bars, recorded.view()).error(),
              base::Error::InvalidFootprintConfig);
    std::vector<Bar> unordered = minuteBars(3);
    unordered[2].time = unordered[1].time;
    EXPECT_EQ(chart::chart_footprint::build(config(), unordered, recorded.view()).error(),
              base::Error::InvalidFootprintBars);
}

TEST(Footprint, HitsTheNewestTradeOnThePointersSide) {
    Recorded recorded;
    recorded.trade(start + 1000, 100.5, 1, false);
    recorded.trade(start + 2000, 100.7, 2, false);
    recorded.trade(start + 3000, 100.6, 2, true);
    const std::vector<Bar> bars = minuteBars(2);
    const auto footprint = chart::chart_footprint::build(config(2), bars, recorded.view());
    ASSERT_TRUE(footprint);
    // Two columns over 200 points: column 0 centred at 70; price 90..110 over 200 points.
    const chart::chart_footprint::Plot plot{20, 0, 200, 200, 0, 2};
    const auto rowY = [](double price) { return 200 * (110 - price) / 20; };
    const double y = rowY(100.5);
    const auto buy = chart::chart_footprint::hit(*footprint, plot, recorded.view(), 80, y, rowY);
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->tid, 2u);
    EXPECT_EQ(buy->from_ms, start);
    EXPECT_EQ(buy->to_ms, start + 60'000);
    EXPECT_EQ(buy->price_low, 100);
    const auto sell = chart::chart_footprint::hit(*footprint, plot, recorded.view(), 60, y, rowY);
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->tid, 3u);
    EXPECT_FALSE(chart::chart_footprint::hit(*footprint, plot, recorded.view(), 71, y, rowY)); // the centre
    // Columns narrower than 4 points are never hit.
    const chart::chart_footprint::Plot narrow{20, 0, 6, 200, 0, 2};
    EXPECT_FALSE(chart::chart_footprint::hit(*footprint, narrow, recorded.view(), 21, y, rowY));
}

TEST(Footprint, WritesVolumesShort) {
    const std::pair<double, std::string_view> cases[] = {
        {1500, "1.5k"},  {15000, "15k"}, {950, "950"},    {0.5, "0.5"},     {0.05, "5e-2"},
        {0.005, "5e-3"}, {0, "\u2014"},  {2.5e9, "2.5b"}, {0.0996, "1e-1"},
    };
    for (const auto& [volume, text] : cases)
        EXPECT_EQ(chart::chart_footprint::volumeText(volume), text) << volume;
}

TEST(Projection, MapsTimesIntoBarSlots) {
    const std::vector<Bar> bars = minuteBars(3);
    const chart::chart_orderflow::Projection p{bars, 0, 3, 60000, 20, 0, 300, 100, 90, 110, false};
    EXPECT_DOUBLE_EQ(p.timeX(start), 70);            // a bar's start is its slot's centre
    EXPECT_DOUBLE_EQ(p.timeX(start + 30'000), 120);  // half way to the next bar
    EXPECT_DOUBLE_EQ(p.timeX(start - 60'000), -30);  // before every bar: bar 0
    EXPECT_DOUBLE_EQ(p.timeX(start + 150'000), 320); // past the last bar: its default length
    const chart::chart_orderflow::Projection empty{{}, 0, 3, 60000, 20, 0, 300, 100, 90, 110, false};
    EXPECT_DOUBLE_EQ(empty.timeX(start), 20);
}

} // namespace
