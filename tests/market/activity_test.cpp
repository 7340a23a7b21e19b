#include "market/activity.hpp"

#include "flow_fixtures.hpp"
#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace market::activity {
namespace {

using market::testing::FailsWith;
using market::testing::identity;
using market::testing::slice;
using market::testing::trade;

constexpr std::uint64_t t0 = 1'790'000'000'000; // a whole second

std::size_t count(const Radar& radar, EventKind kind) { return radar.events(kind).size(); }

void feed(Radar& radar, const orderflow::Trade& executed) {
    const auto done = radar.trade(executed, executed.time);
    ASSERT_TRUE(done.has_value()) << base::errorName(done.error());
}

TEST(Radar, IdsTellKindTimeKeyAndNetworkApart) {
    const Radar live{identity("BTC", true), t0};
    const Radar testnet{identity("BTC", false), t0};
    const std::set<std::uint64_t> ids = {
        live.id(EventKind::large_trade, t0, 1),
        live.id(EventKind::large_trade, t0, 2),
        live.id(EventKind::large_trade, t0 + 1, 1),
        live.id(EventKind::volume_burst, t0, 1),
        testnet.id(EventKind::large_trade, t0, 1),
        Radar{identity("ETH"), t0}.id(EventKind::large_trade, t0, 1),
    };
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(live.id(EventKind::wide_spread, t0, 0),
              Radar(identity("BTC", true), 0).id(EventKind::wide_spread, t0, 0));
}

TEST(Radar, RecordsBurstsOnlyAfterTheWarmUp) {
    Radar radar{identity(), t0};
    feed(radar, trade(t0 + 1000, 1));
    feed(radar, trade(t0 + 2000, 2));
    EXPECT_EQ(count(radar, EventKind::large_trade), 2u);
    EXPECT_EQ(count(radar, EventKind::volume_burst), 0u);

    // After the warm-up: 10 quiet seconds, then one trade.
    feed(radar, trade(t0 + 25000, 3, 100, 2));
    ASSERT_EQ(count(radar, EventKind::volume_burst), 1u);
    const Event& burst = radar.events(EventKind::volume_burst)[0];
    EXPECT_EQ(burst.time, t0 + 25000);
    EXPECT_EQ(burst.value, 200);
    EXPECT_EQ(burst.previousValue, 0);
    EXPECT_EQ(burst.id, radar.id(EventKind::volume_burst, t0 + 25000, 0));
}

TEST(Radar, ABurstThatNoLongerHoldsIsRemoved) {
    Radar radar{identity(), t0};
    feed(radar, trade(t0 + 30000, 1, 100, 3)); // current 300, previous 0
    ASSERT_EQ(count(radar, EventKind::volume_burst), 1u);
    // A late trade in the earlier window: previous 200 makes current short of 3 × previous.
    feed(radar, trade(t0 + 18500, 2, 100, 2));
    EXPECT_EQ(count(radar, EventKind::volume_burst), 0u);
    EXPECT_EQ(count(radar, EventKind::large_trade), 2u);
}

TEST(Radar, ALateTradeOutsideBothWindowsLeavesTheBurst) {
    Radar radar{identity(), t0};
    feed(radar, trade(t0 + 30000, 1, 100, 3)); // current 300, previous 0
    // 20 s before the latest second: in neither window, so the test is not run again.
    feed(radar, trade(t0 + 10000, 2, 100, 2));
    EXPECT_EQ(count(radar, EventKind::volume_burst), 1u);
    // 19 s before it: the earlier window, where previous 200 undoes the burst.
    feed(radar, trade(t0 + 11000, 3, 100, 2));
    EXPECT_EQ(count(radar, EventKind::volume_burst), 0u);
}

TEST(Radar, KeepsTheLargestTradesOfTheWindow) {
    Radar radar{identity(), t0};
    for (std::uint64_t i = 0; i < radar_events_per_kind_per_contract; ++i)
        feed(radar, trade(t0 + 1000 + i, i + 1, 100 + double(i)));
    // As small as the smallest (100 × 1) but older: ignored.
    feed(radar, trade(t0 + 500, 500, 100));
    EXPECT_EQ(radar.dropped(EventKind::large_trade), 0u);
    // Larger: the smallest makes way.
    feed(radar, trade(t0 + 2000, 501, 1000));
    const auto events = radar.events(EventKind::large_trade);
    ASSERT_EQ(events.size(), radar_events_per_kind_per_contract);
    EXPECT_EQ(radar.dropped(EventKind::large_trade), 1u);
    EXPECT_EQ(events.front().value, 101);
    EXPECT_EQ(events.back().value, 1000);
    EXPECT_TRUE(
        std::is_sorted(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; }));
}

TEST(Radar, DropsEventsOlderThanFifteenMinutes) {
    Radar radar{identity(), t0};
    feed(radar, trade(t0 + 1000, 1));
    feed(radar, trade(t0 + 1000 + radar_retention_ms, 2));
    EXPECT_EQ(count(radar, EventKind::large_trade), 2u); // exactly the retention: kept
    feed(radar, trade(t0 + 1001 + radar_retention_ms, 3));
    EXPECT_EQ(count(radar, EventKind::large_trade), 2u);
    EXPECT_EQ(radar.dropped(EventKind::large_trade), 1u);
    feed(radar, trade(t0 + 1000, 4)); // older than the window now
    EXPECT_EQ(count(radar, EventKind::large_trade), 2u);
}

TEST(Radar, RefusesBadTrades) {
    Radar radar{identity(), t0};
    EXPECT_THAT(radar.trade(trade(t0 + 2001, 1), t0), FailsWith(Error::InvalidActivityValue)); // 2 s early
    EXPECT_THAT(radar.trade(trade(0, 1), t0), FailsWith(Error::InvalidActivityValue));
    EXPECT_THAT(radar.trade(trade(t0, 1, 0), t0), FailsWith(Error::InvalidActivityValue));
    EXPECT_THAT(radar.trade(trade(t0, 1, 1e300, 1e300), t0), FailsWith(Error::InvalidActivityValue));
    EXPECT_EQ(count(radar, EventKind::large_trade), 0u);
}

TEST(Radar, ComparesDepthWithinTenSeconds) {
    struct Case {
        std::uint64_t apart;
        std::size_t events;
    };
    for (const Case& test : {Case{10000, 1}, Case{10001, 0}}) {
        Radar radar{identity(), t0};
        ASSERT_TRUE(radar.depth(slice(t0, {{100, 10}}, {{101, 10}}), t0));
        // Wider and thinner.
        ASSERT_TRUE(radar.depth(slice(t0 + test.apart, {{99, 5}}, {{102, 5}}), t0 + test.apart));
        EXPECT_EQ(count(radar, EventKind::wide_spread), test.events) << test.apart;
        EXPECT_EQ(count(radar, EventKind::depth_drop), test.events) << test.apart;
    }

    Radar radar{identity(), t0};
    ASSERT_TRUE(radar.depth(slice(t0, {{100, 10}}, {{101, 10}}), t0));
    ASSERT_TRUE(radar.depth(slice(t0 + 1000, {{99, 5}}, {{102, 5}}), t0 + 1000));
    const Event& drop = radar.events(EventKind::depth_drop)[0];
    EXPECT_NEAR(drop.value, (1 - (99 * 5 + 102 * 5) / 2010.0) * 100, 1e-9);
    EXPECT_EQ(drop.previousValue, 2010);
    const Event& wide = radar.events(EventKind::wide_spread)[0];
    EXPECT_NEAR(wide.value, 3 * 20000 / 201.0, 1e-9);
    EXPECT_NEAR(*wide.previousValue, 20000 / 201.0, 1e-9);
}

TEST(Radar, OneSidedDepthHasNoSpreadToWiden) {
    Radar radar{identity(), t0};
    ASSERT_TRUE(radar.depth(slice(t0, {{100, 10}}, {}), t0));
    ASSERT_TRUE(radar.depth(slice(t0 + 1000, {{99, 10}}, {{120, 10}}), t0 + 1000));
    EXPECT_EQ(count(radar, EventKind::wide_spread), 0u);
    EXPECT_THAT(radar.depth(slice(t0 + 3001, {{99, 10}}, {}), t0 + 2000),
                FailsWith(Error::InvalidActivityClock));
}

TEST(Radar, ResetRestartsTheWarmUpAndKeepsEvents) {
    Radar radar{identity(), t0};
    feed(radar, trade(t0 + 30000, 1));
    ASSERT_EQ(count(radar, EventKind::volume_burst), 1u);
    radar.reset(t0 + 40000);
    feed(radar, trade(t0 + 45000, 2));
    EXPECT_EQ(count(radar, EventKind::volume_burst), 1u);
    EXPECT_EQ(count(radar, EventKind::large_trade), 2u);
    EXPECT_EQ(radar.latestTrade(), t0 + 45000);
}

TEST(History, TurnsSilenceIntoGaps) {
    History history{identity()};
    ASSERT_TRUE(history.record({t0, 100}));
    ASSERT_TRUE(history.record({t0 + 15000, 101}));
    EXPECT_TRUE(history.gaps().empty());
    ASSERT_TRUE(history.record({t0 + 30001, 102}));
    ASSERT_EQ(history.gaps().size(), 1u);
    EXPECT_EQ(history.gaps()[0], (orderflow::Gap{t0 + 30000, t0 + 30001}));

    ASSERT_TRUE(history.record({t0 + 30001, 103})); // same time: replaces
    ASSERT_TRUE(history.record({t0 + 100, 1}));     // older: dropped
    ASSERT_EQ(history.samples().size(), 3u);
    EXPECT_EQ(history.samples().back().mark, 103);
}

TEST(History, PushesOutTheOldestGapAndMarksIt) {
    History history{identity()};
    for (std::uint64_t i = 0; i < orderflow::maxGaps; ++i) history.addGap(t0 + 10 * i, t0 + 10 * i + 5);
    EXPECT_EQ(history.gaps().droppedMark(), 0u);
    history.addGap(t0 + 1000, 0);
    EXPECT_EQ(history.gaps().size(), orderflow::maxGaps);
    EXPECT_EQ(history.gaps().dropped(), 1u);
    EXPECT_EQ(history.gaps().droppedMark(), t0 + 5);
    EXPECT_EQ(history.gaps().front().start, t0 + 10);
}

TEST(History, KeepsTheLatestSamples) {
    History history{identity()};
    for (std::uint64_t i = 0; i < history_sample_limit + 5; ++i)
        ASSERT_TRUE(history.record({t0 + 1000 * i, 1}));
    EXPECT_EQ(history.samples().size(), history_sample_limit);
    EXPECT_EQ(history.droppedSamples(), 5u);
    EXPECT_EQ(history.samples().front().time, t0 + 5000);
}

TEST(History, StopOpensAGapThatTheNextContextCloses) {
    History history{identity()};
    history.resume(t0);
    ASSERT_TRUE(history.record({t0, 100}));
    history.stop(t0 + 1000);
    EXPECT_FALSE(history.live());
    EXPECT_TRUE(history.gaps().back().open());
    history.resume(t0 + 9000);
    EXPECT_TRUE(history.live());
    EXPECT_EQ(history.gaps().back(), (orderflow::Gap{t0 + 1000, t0 + 9000}));
}

TEST(ChangePercent, NeedsTwoPositiveFiniteValues) {
    EXPECT_NEAR(changePercent(105, 100).value(), 5, 1e-12);
    EXPECT_EQ(changePercent(105, 0), std::nullopt);
    EXPECT_EQ(changePercent(-1, 100), std::nullopt);
    EXPECT_EQ(changePercent(NAN, 100), std::nullopt);
    EXPECT_EQ(changePercent(1e308, 1e-308), std::nullopt);
}

} // namespace
} // namespace market::activity
