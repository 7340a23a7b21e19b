#include "market/security_slots.hpp"

#include <gtest/gtest.h>

namespace market::security_slots {
namespace {

TEST(SecuritySlots, GrowByHalfAndKeepTheirContents) {
    Slots slots;
    ASSERT_EQ(slots.size(), securities::builtinCount);
    slots.at(115)->lastPrice = 42;
    slots.at(3)->bars.push_back({60, 1, 2, 0.5, 1.5, 10});

    ASSERT_TRUE(slots.ensure(117));
    EXPECT_EQ(slots.size(), 117u);
    EXPECT_EQ(slots.capacity(), 176u); // 117 + 58 + 1
    EXPECT_EQ(slots.at(115)->lastPrice, 42);
    EXPECT_EQ(slots.at(3)->bars.size(), 1u);
    EXPECT_EQ(slots.at(116)->timeframe, market_types::Timeframe::d1);
    EXPECT_EQ(slots.at(116)->source, data_source::Source::sample);
    EXPECT_EQ(slots.at(117), nullptr);

    // Within the capacity nothing moves; fewer securities never shrink the slots.
    const SecuritySlot* first = &slots.all().front();
    ASSERT_TRUE(slots.ensure(176));
    EXPECT_EQ(&slots.all().front(), first);
    ASSERT_TRUE(slots.ensure(10));
    EXPECT_EQ(slots.size(), 176u);
}

} // namespace
} // namespace market::security_slots
