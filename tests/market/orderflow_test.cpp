#include "market/flow_inspection.hpp"
#include "market/orderflow.hpp"

#include "flow_fixtures.hpp"
#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace market::orderflow {
namespace {

using market::testing::FailsWith;
using market::testing::firstFlow;
using market::testing::HoldsValue;
using market::testing::identity;
using market::testing::record;
using market::testing::slice;
using market::testing::trade;

constexpr std::uint64_t t0 = 1'790'000'000'000;

std::vector<std::uint64_t> tids(const Flow& flow) {
    std::vector<std::uint64_t> result;
    for (const Trade& held : flow.trades()) result.push_back(held.tid);
    return result;
}

TEST(Flow, StoresEachTradeOnceInTimeOrder) {
    Flow flow{identity(), t0, firstFlow};
    EXPECT_THAT(flow.recordTrade(trade(t0 + 20, 2), t0 + 20), HoldsValue(true));
    EXPECT_THAT(flow.recordTrade(trade(t0 + 20, 2), t0 + 30), HoldsValue(false)); // delivered twice
    EXPECT_THAT(flow.recordTrade(trade(t0 + 10, 9), t0 + 30), HoldsValue(true));  // late, goes before
    EXPECT_THAT(flow.recordTrade(trade(t0 + 20, 1), t0 + 30), HoldsValue(true));  // same time, lower tid
    EXPECT_THAT(flow.recordTrade(trade(t0 + 30, 5), t0 + 30), HoldsValue(true));
    EXPECT_EQ(tids(flow), (std::vector<std::uint64_t>{9, 1, 2, 5}));
}

TEST(Flow, FullTradeListCountsLateAndDroppedTrades) {
    Flow flow{identity(), t0, firstFlow};
    for (std::uint64_t i = 0; i < maxTrades; ++i) record(flow, trade(t0 + 100 + i, i + 1));
    EXPECT_EQ(flow.tradeCapacity(), maxTrades);

    EXPECT_THAT(flow.recordTrade(trade(t0 + 1, 99999), t0 + 5000), HoldsValue(false));
    FlowView view = flow.view(t0 + 5000);
    EXPECT_EQ(view.late_trades, 1u);
    EXPECT_EQ(view.dropped_trades, 0u);

    EXPECT_THAT(flow.recordTrade(trade(t0 + 100 + maxTrades, 5000000), t0 + 5000), HoldsValue(true));
    view = flow.view(t0 + 5000);
    EXPECT_EQ(view.trades.size(), maxTrades);
    EXPECT_EQ(view.dropped_trades, 1u);
    EXPECT_EQ(view.trades.front().tid, 2u);
    EXPECT_EQ(view.trades.back().tid, 5000000u);
    EXPECT_EQ(flow.tradeCapacity(), maxTrades);
}

TEST(Flow, RefusesBadTradesAndChangesNothing) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::pair<Trade, Error> cases[] = {
        {trade(0, 1), Error::InvalidFlowTimestamp},
        {trade(maxTime + 1, 1), Error::InvalidFlowTimestamp},
        {trade(t0 + 1001, 1), Error::InvalidFlowTimestamp}, // more than 1 s after its receipt
        {trade(t0, 1, 0), Error::InvalidFlowTrade},
        {trade(t0, 1, 100, -1), Error::InvalidFlowTrade},
        {trade(t0, 1, NAN), Error::InvalidFlowTrade},
        {trade(t0, 1, 1e300, 1e10), Error::InvalidFlowTrade}, // notional overflows
        {trade(t0, 1, 100, inf), Error::InvalidFlowTrade},
    };
    Flow flow{identity(), t0, firstFlow};
    for (const auto& [bad, error] : cases)
        EXPECT_THAT(flow.recordTrade(bad, t0), FailsWith(error)) << bad.time;
    EXPECT_TRUE(flow.trades().empty());

    flow.stop(t0);
    EXPECT_THAT(flow.recordTrade(trade(t0, 1), t0), FailsWith(Error::InvalidFlowTrade));
    EXPECT_THAT(flow.recordDepth(slice(t0, {{100, 1}}, {}), t0), FailsWith(Error::InvalidFlowDepth));
}

TEST(Flow, AcceptsOnlyOrderedUncrossedDepth) {
    const std::pair<DepthSlice, bool> cases[] = {
        {slice(t0, {{100, 1}}, {{100, 2}}), true}, // locked
        {slice(t0, {{100.5, 1}}, {{100, 2}}), false}, {slice(t0, {{100, 1}, {100, 1}}, {}), false},
        {slice(t0, {}, {{101, 1}, {100, 1}}), false}, {slice(t0, {{100, 0}}, {}), false},
        {slice(t0, {{NAN, 1}}, {}), false},
    };
    for (const auto& [depth, accepted] : cases) {
        Flow flow{identity(), t0, firstFlow};
        if (accepted)
            EXPECT_THAT(flow.recordDepth(depth, t0), HoldsValue(true));
        else
            EXPECT_THAT(flow.recordDepth(depth, t0), FailsWith(Error::InvalidFlowDepth));
    }
}

TEST(Flow, SliceValidityEndsAtTheNextSliceAfterTenSecondsOrAtAGap) {
    Flow flow{identity(), t0, firstFlow};
    record(flow, slice(t0, {{100, 1}}, {{101, 1}}));
    EXPECT_THAT(flow.recordDepth(slice(t0, {{100, 2}}, {{101, 1}}), t0), HoldsValue(false)); // not later
    EXPECT_EQ(flow.depth().back().validUntil, t0 + 10000);                                   // lone: 10 s
    record(flow, slice(t0 + 4000, {{100, 1}}, {{101, 1}}));
    EXPECT_EQ(flow.depth()[0].validUntil, t0 + 4000);

    flow.stop(t0 + 6000);
    EXPECT_EQ(flow.depth().back().validUntil, t0 + 6000);
    FlowView view = flow.view(t0 + 7000);
    EXPECT_EQ(view.open_gap_ms, t0 + 6000);
    EXPECT_FALSE(view.connected);

    // Resumed at 8 s: a slice stamped inside the gap is valid only at its own time.
    flow.resume(t0 + 8000);
    record(flow, slice(t0 + 7000, {{100, 1}}, {{101, 1}}), t0 + 8000);
    EXPECT_EQ(flow.depth().back().validUntil, t0 + 7000);
    view = flow.view(t0 + 9000);
    EXPECT_TRUE(view.connected);
    EXPECT_FALSE(view.open_gap_ms);
    EXPECT_EQ((*view.gaps)[0], (Gap{t0 + 6000, t0 + 8000}));
}

TEST(Flow, KeepsTheSixteenLatestGaps) {
    Flow flow{identity(), t0, firstFlow};
    for (std::uint64_t i = 0; i < maxGaps + 1; ++i) {
        flow.stop(t0 + 10 * i);
        flow.resume(t0 + 10 * i + 5);
    }
    const FlowView view = flow.view(t0 + 1000);
    EXPECT_EQ(view.gapCount(), maxGaps);
    EXPECT_EQ(view.dropped_gaps, 1u);
    EXPECT_EQ(view.gaps->front().start, t0 + 10);
}

TEST(FlowInspection, ChecksIdentityWindowAndPrices) {
    using flow_inspection::FlowInspection;
    const auto request = [](std::uint64_t from, std::uint64_t to, std::uint64_t selected,
                            std::optional<double> low, std::optional<double> high,
                            std::string contract = "BTC") {
        return FlowInspection{std::move(contract), from, to, selected, low, high, true};
    };
    const std::pair<FlowInspection, Error> cases[] = {
        {request(10, 20, 10, {}, {}), Error::none},
        {request(10, 20, 15, 5, 6), Error::none},
        {request(10, 20, 15, 0, 6), Error::none},
        {request(10, 20, 15, {}, {}, ""), Error::InvalidFlowIdentity},
        {request(10, 20, 15, {}, {}, std::string(96, 'A')), Error::InvalidFlowIdentity},
        {request(10, 20, 15, {}, {}, std::string("B\0C", 3)), Error::InvalidFlowIdentity},
        {request(0, 20, 15, {}, {}), Error::InvalidInspectionWindow},
        {request(20, 20, 20, {}, {}), Error::InvalidInspectionWindow},
        {request(10, 20, 20, {}, {}), Error::InvalidInspectionWindow}, // selected at the end
        {request(10, 20, 9, {}, {}), Error::InvalidInspectionWindow},
        {request(10, maxTime + 1, 15, {}, {}), Error::InvalidInspectionWindow},
        {request(10, 20, 15, 5, {}), Error::InvalidInspectionPrice},
        {request(10, 20, 15, 5, 5), Error::InvalidInspectionPrice},
        {request(10, 20, 15, -1, 5), Error::InvalidInspectionPrice},
        {request(10, 20, 15, 1, NAN), Error::InvalidInspectionPrice},
    };
    for (const auto& [inspection, error] : cases) {
        if (error == Error::none)
            EXPECT_TRUE(flow_inspection::validate(inspection)) << inspection.from_ms;
        else
            EXPECT_THAT(flow_inspection::validate(inspection), FailsWith(error)) << inspection.from_ms;
    }
}

} // namespace
} // namespace market::orderflow
