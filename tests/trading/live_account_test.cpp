#include "trading/live_account.hpp"

#include "support.hpp"

namespace trading::live_account {
namespace {

using test::FailsWith;

constexpr std::uint64_t wall = 1700000000000;

TEST(AccountEvents, AcceptsEachEventOnce) {
    SeenEvents seen;
    EXPECT_TRUE(*accept(seen, "oid:1", wall, 11, false, wall));
    EXPECT_FALSE(*accept(seen, "oid:1", wall, 11, false, wall)) << "same time and content";
    EXPECT_TRUE(*accept(seen, "oid:1", wall, 12, true, wall)) << "same time, new content";
    EXPECT_FALSE(*accept(seen, "oid:1", wall + 5, 13, false, wall)) << "open again after filled";
    EXPECT_FALSE(*accept(seen, "oid:1", wall - 1, 14, true, wall)) << "older";
    EXPECT_FALSE(*accept(seen, "", wall, 1, false, wall));
    EXPECT_FALSE(*accept(seen, "oid:2", 0, 1, false, wall));
    EXPECT_FALSE(*accept(seen, "oid:2", wall + 1001, 1, false, wall));
    EXPECT_THAT(accept(seen, std::string(128, 'k'), wall, 1, false, wall), FailsWith(Error::InvalidText));
    EXPECT_EQ(seen.count, 1u);
}

TEST(AccountEvents, ForgetsTheOldestKeysInRingOrder) {
    SeenEvents seen;
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(*accept(seen, "k" + std::to_string(i), wall, 1, false, wall));
    EXPECT_FALSE(*accept(seen, "k0", wall, 1, false, wall));
    EXPECT_TRUE(*accept(seen, "k256", wall, 1, false, wall));
    EXPECT_EQ(seen.count, 256u);
    EXPECT_TRUE(*accept(seen, "k0", wall, 1, false, wall)) << "the first key was overwritten";
}

TEST(AccountEvents, KeepsTheNewestThirtyTwo) {
    State state;
    for (std::uint64_t i = 1; i <= 32; ++i) ASSERT_TRUE(state.record(EventKind::fill, "f" + std::to_string(i), "BTC", "filled", wall + i));
    EXPECT_EQ(state.events[0].time, wall + 32);
    ASSERT_TRUE(state.record(EventKind::order, "old", "BTC", "open", wall));
    EXPECT_EQ(state.events[31].time, wall + 1) << "older than all 32: not stored";
    EXPECT_EQ(state.version, 33u);

    ASSERT_TRUE(state.record(EventKind::order, "tie", "BTC", "open", wall + 32));
    EXPECT_EQ(state.events[0].id, "tie") << "ties go ahead of events stored earlier";
    EXPECT_EQ(state.events[31].time, wall + 2);
    EXPECT_EQ(state.count, 32u);

    const State before = state;
    EXPECT_THAT(state.record(EventKind::order, "x", "", "open", wall), FailsWith(Error::InvalidText));
    EXPECT_THAT(state.record(EventKind::order, "x", "BTC", std::string(64, 's'), wall), FailsWith(Error::InvalidText));
    EXPECT_EQ(state.version, before.version);
    EXPECT_EQ(state.events, before.events);
}

TEST(PositionEstimate, ProfitAndLiquidationDistance) {
    const auto shortPosition = estimate(-2, 100, 90, 120.0);
    ASSERT_TRUE(shortPosition);
    EXPECT_DOUBLE_EQ(shortPosition->profitAndLoss, 20);
    EXPECT_NEAR(*shortPosition->liquidationDistancePercent, 33.333, 0.001);
    const auto longPosition = estimate(1, 100, 110, std::nullopt);
    EXPECT_DOUBLE_EQ(longPosition->profitAndLoss, 10);
    EXPECT_FALSE(longPosition->liquidationDistancePercent);
    EXPECT_FALSE(estimate(0, 100, 90, 120.0));
    EXPECT_FALSE(estimate(1, -1, 90, std::nullopt));
    EXPECT_FALSE(estimate(1, 100, 0, std::nullopt));
}

} // namespace
} // namespace trading::live_account
