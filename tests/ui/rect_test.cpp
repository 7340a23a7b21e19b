#include "ui/types.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Rect, InsideCountsTheLeftAndTopEdgesOnly) {
    constexpr ui::Rect r{10, 20, 30, 40};
    struct Case {
        double x, y;
        bool inside, insideOrOnEdge;
    };
    const Case cases[] = {
        {10, 20, true, true},     // top-left corner
        {25, 40, true, true},     // middle
        {40, 40, false, true},    // right edge
        {25, 60, false, true},    // bottom edge
        {40, 60, false, true},    // bottom-right corner
        {9.9, 40, false, false},  // left of it
        {25, 60.1, false, false}, // below it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::inside(r, c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(ui::insideOrOnEdge(r, c.x, c.y), c.insideOrOnEdge) << c.x << "," << c.y;
    }
    EXPECT_FALSE(ui::inside(ui::Rect{5, 5, 0, 0}, 5, 5)); // an empty rectangle holds nothing
    EXPECT_TRUE(ui::insideOrOnEdge(ui::Rect{5, 5, 0, 0}, 5, 5));
}

} // namespace
