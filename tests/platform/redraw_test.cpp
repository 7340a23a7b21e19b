#include "platform/kesto/redraw.hpp"
#include "platform/kesto/sidebar_spring.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kesto::DelayedRedraw;

TEST(DelayedRedraw, FoldsRequestsIntoTheWaitingOne) {
    DelayedRedraw redraw;
    EXPECT_TRUE(redraw.request(3));
    EXPECT_FALSE(redraw.request(3));
    EXPECT_FALSE(redraw.request(7));
    const DelayedRedraw::Due due = redraw.take();
    EXPECT_FALSE(due.all);
    EXPECT_EQ(due.surfaces, (std::set<std::int32_t>{3, 7}));
    EXPECT_FALSE(redraw.scheduled());
    // Once taken, the next request waits afresh.
    EXPECT_TRUE(redraw.request(std::nullopt));
}

TEST(DelayedRedraw, ARequestOutsideAFrameRedrawsEverything) {
    DelayedRedraw redraw;
    EXPECT_TRUE(redraw.request(3));
    EXPECT_FALSE(redraw.request(std::nullopt));
    EXPECT_TRUE(redraw.take().all);
    EXPECT_TRUE(redraw.request(2));
    EXPECT_FALSE(redraw.take().all);
}

TEST(SidebarSpring, SettlesOnItsTargetWithoutRunningAway) {
    kesto::sidebar::Spring spring;
    spring.target = 1;
    double highest = 0;
    int frames = 0;
    while (!spring.resting() && frames < 240) {
        spring.advance(1.0 / 60);
        highest = std::max(highest, spring.position);
        ++frames;
    }
    EXPECT_TRUE(spring.resting());
    EXPECT_EQ(spring.position, 1);
    EXPECT_LT(frames, 60); // within a second
    EXPECT_LT(highest, 1.05);

    // A long stall advances at most 0.1 s, in bounded steps.
    kesto::sidebar::Spring stalled;
    stalled.target = 1;
    stalled.advance(5);
    EXPECT_GT(stalled.position, 0);
    EXPECT_LT(stalled.position, 1);
}

} // namespace
