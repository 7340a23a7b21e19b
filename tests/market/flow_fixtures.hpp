// Small builders for recorded flow: trades, depth slices and a live Flow of a test contract.
#pragma once

#include "market/orderflow.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace market::testing {

// The serial of a test's Flow, the one its owner made.
inline constexpr std::uint64_t firstFlow = 1;

inline orderflow::Identity identity(std::string_view contract = "BTC", bool live = true) {
    return orderflow::Identity::make(contract, live).value();
}

inline orderflow::Trade trade(std::uint64_t time, std::uint64_t tid, double price = 100, double size = 1,
                              bool sell = false) {
    return {tid, time, price, size, sell};
}

// A slice from {price, size} pairs, best first.
inline orderflow::DepthSlice slice(std::uint64_t time, std::initializer_list<orderflow::Level> bids,
                                   std::initializer_list<orderflow::Level> asks) {
    orderflow::DepthSlice result;
    result.time = time;
    for (const orderflow::Level& level : bids) result.bids[result.bidCount++] = level;
    for (const orderflow::Level& level : asks) result.asks[result.askCount++] = level;
    return result;
}

// Records and expects the outcome; `receipt` defaults to the slice's own time.
inline void record(orderflow::Flow& flow, const orderflow::DepthSlice& depth, std::uint64_t receipt = 0) {
    const auto stored = flow.recordDepth(depth, receipt ? receipt : depth.time);
    ASSERT_TRUE(stored.has_value()) << base::errorName(stored.error());
}

inline void record(orderflow::Flow& flow, const orderflow::Trade& executed) {
    const auto stored = flow.recordTrade(executed, executed.time);
    ASSERT_TRUE(stored.has_value()) << base::errorName(stored.error());
}

} // namespace market::testing
