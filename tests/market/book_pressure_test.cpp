#include "market/book_pressure.hpp"

#include "flow_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace market::book_pressure {
namespace {

using market::testing::firstFlow;
using market::testing::identity;
using market::testing::record;
using market::testing::slice;
using market::testing::trade;
using orderflow::Flow;

constexpr std::uint64_t t0 = 1'790'000'000'000;

PressureReport live(const Flow& flow, std::uint64_t asof) { return analyze(flow.view(asof), asof, false); }

TEST(BookPressure, TradesWithoutDepthGiveThePaceOnly) {
    Flow flow{identity(), t0, firstFlow};
    record(flow, trade(t0 + 1000, 1, 100, 2));
    record(flow, trade(t0 + 2000, 2, 100, 1, true));
    const PressureReport report = live(flow, t0 + 30000);
    EXPECT_EQ(report.status, Status::no_observations);
    EXPECT_EQ(report.pace.trade_count, 2u);
    EXPECT_EQ(report.pace.buy_usd, 200);
    EXPECT_EQ(report.pace.sell_base, 1);
    EXPECT_TRUE(report.pace.complete);
    EXPECT_DOUBLE_EQ(*report.pace.trades_per_second, 2 / 30.0);
}

TEST(BookPressure, DepthOlderThanTenSecondsIsStale) {
    Flow flow{identity(), t0, firstFlow};
    record(flow, slice(t0, {{100, 1}}, {{101, 1}}));
    EXPECT_EQ(live(flow, t0 + 10000).status, Status::ready);
    EXPECT_EQ(live(flow, t0 + 10001).status, Status::stale);
    EXPECT_EQ(live(flow, t0 + 10001).depth_source_ms, t0);
}

TEST(BookPressure, SaysWhyItCannotAnswer) {
    Flow flow{identity(), t0, firstFlow};
    EXPECT_EQ(live(flow, t0 + 1000).status, Status::no_observations);
    record(flow, slice(t0 + 1000, {{100, 1}}, {{101, 1}}));
    EXPECT_EQ(analyze(flow.view(t0 + 1000), t0 + 2000, false).status,
              Status::invalid); // view older than asked
    EXPECT_EQ(analyze(flow.view(t0 + 2000), 0, false).status, Status::no_observations);

    flow.stop(t0 + 3000);
    EXPECT_EQ(live(flow, t0 + 4000).status, Status::disconnected);
    // The same recording asked for an earlier instant: ready; inside the gap: gap.
    EXPECT_EQ(analyze(flow.view(t0 + 4000), t0 + 2000, true).status, Status::ready);
    EXPECT_EQ(analyze(flow.view(t0 + 4000), t0 + 3500, true).status, Status::gap);
    EXPECT_EQ(analyze(flow.view(t0 + 4000), t0 - 1, true).status,
              Status::no_observations); // before the start
}

TEST(BookPressure, AGapThatEndedStartsTheWindow) {
    Flow flow{identity(), t0, firstFlow};
    flow.stop(t0 + 20000);
    flow.resume(t0 + 25000);
    record(flow, slice(t0 + 26000, {{100, 1}}, {{101, 1}}));
    const PressureReport report = live(flow, t0 + 30000);
    EXPECT_EQ(report.status, Status::ready);
    EXPECT_EQ(report.from_ms, t0 + 25000);
    EXPECT_EQ(report.observed_ms, 5000u);
}

TEST(BookPressure, OneSidedDepthHasNoShare) {
    Flow flow{identity(), t0, firstFlow};
    record(flow, slice(t0, {{100, 2}, {99, 1}}, {}));
    const PressureReport report = live(flow, t0 + 1000);
    EXPECT_EQ(report.status, Status::ready);
    EXPECT_EQ(report.bid_usd, 299);
    EXPECT_EQ(report.ask_usd, 0);
    EXPECT_FALSE(report.bid_share);
    EXPECT_FALSE(report.imbalance);

    record(flow, slice(t0 + 2000, {{100, 3}}, {{101, 1}}));
    const PressureReport both = live(flow, t0 + 2000);
    EXPECT_DOUBLE_EQ(*both.bid_share, 300 / 401.0);
    EXPECT_DOUBLE_EQ(*both.imbalance, 199 / 401.0);
}

TEST(BookPressure, CountsRefillsOfAPulledLevel) {
    Flow flow{identity(), t0, firstFlow};
    const double sizes[] = {5, 3, 6, 2, 7};
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        record(flow, slice(t0 + 1000 * i, {{100, sizes[i]}, {99, 1}}, {{101, 1}}));
    const PressureReport report = live(flow, t0 + 4000);
    EXPECT_EQ(report.status, Status::ready);
    EXPECT_EQ(report.full_snapshots, 5u);
    EXPECT_EQ(report.bid.comparable_pairs, 4u);
    EXPECT_EQ(report.bid.refill_cycles, 2u);
    EXPECT_EQ(report.bid.refill_prices, 1u);
    EXPECT_EQ(report.bid.added_usd, 100 * (3 + 5));
    EXPECT_EQ(report.bid.disappeared_usd, 100 * (2 + 4));
    EXPECT_EQ(report.comparison_from_ms, t0);
    EXPECT_EQ(report.comparison_to_ms, t0 + 4000);
}

TEST(BookPressure, EstimatesAbsorptionAtAnUnchangedBestBid) {
    struct Case {
        double newerSize;
        double absorbed;
    };
    for (const Case& test : {Case{5, 300}, Case{1, 0}}) {
        Flow flow{identity(), t0, firstFlow};
        record(flow, slice(t0, {{100, 5}}, {{101, 1}}));
        record(flow, trade(t0 + 500, 1, 100, 3, true));
        record(flow, trade(t0 + 600, 2, 100, 3, false)); // a buy does not hit the bid
        record(flow, slice(t0 + 1000, {{100, test.newerSize}}, {{101, 1}}));
        const PressureReport report = live(flow, t0 + 1000);
        EXPECT_EQ(report.bid.estimated_absorption_usd, test.absorbed) << test.newerSize;
        EXPECT_EQ(report.bid.absorption_executions, 1u);
        EXPECT_EQ(report.bid.absorption_source_from_ms, t0);
        EXPECT_EQ(report.bid.absorption_source_to_ms, t0 + 1000);
        EXPECT_FALSE(report.ask.estimated_absorption_usd);
    }
}

TEST(BookPressure, ComparesOnlySnapshotsWithinTenSeconds) {
    struct Case {
        std::uint64_t apart;
        std::uint64_t pairs;
    };
    for (const Case& test : {Case{10000, 1}, Case{10500, 0}}) {
        Flow flow{identity(), t0, firstFlow};
        record(flow, slice(t0, {{100, 5}}, {{101, 1}}));
        record(flow, slice(t0 + test.apart, {{100, 4}}, {{101, 1}}));
        const PressureReport report = live(flow, t0 + test.apart);
        EXPECT_EQ(report.bid.comparable_pairs, test.pairs) << test.apart;
        EXPECT_EQ(report.full_snapshots, 2u);
    }
}

TEST(BookPressure, TradeCoverageNeedsAnUnbrokenRecord) {
    Flow flow{identity(), t0, firstFlow};
    record(flow, trade(t0 + 100, 1));
    EXPECT_TRUE(tradeCoverage(flow.view(t0 + 5000), &flow.trades().front(), t0, t0 + 5000));
    EXPECT_FALSE(
        tradeCoverage(flow.view(t0 + 5000), &flow.trades().front(), t0 - 1, t0 + 5000)); // before start
    flow.stop(t0 + 2000);
    flow.resume(t0 + 3000);
    EXPECT_FALSE(tradeCoverage(flow.view(t0 + 5000), &flow.trades().front(), t0, t0 + 5000));
    EXPECT_TRUE(tradeCoverage(flow.view(t0 + 5000), &flow.trades().front(), t0 + 3000, t0 + 5000));
}

TEST(BookPressure, RejectsBadDepth) {
    EXPECT_TRUE(validDepth(slice(1, {{100, 1}}, {{100, 1}})));
    EXPECT_FALSE(validDepth(slice(0, {{100, 1}}, {})));
    EXPECT_FALSE(validDepth(slice(1, {{100, 1}}, {{99, 1}})));
    EXPECT_FALSE(validDepth(slice(1, {{99, 1}, {100, 1}}, {})));
    EXPECT_FALSE(validDepth(slice(1, {{1e308, 1e308}}, {})));
}

} // namespace
} // namespace market::book_pressure
