#include "ui/scrollbars.hpp"

#include "support/recording_kesto.hpp"
#include "ui/draw.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using recording_kesto::Kind;
using ui::Axis;
using ui::Rect;
using ui::ScrollbarKind;

class ScrollbarTest : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }

    std::vector<ScrollbarKind> kinds() const {
        std::vector<ScrollbarKind> found;
        for (const ui::ScrollbarRegion& region : context.scrollbars.regions) found.push_back(region.kind);
        return found;
    }

    ui::Context context;
};

TEST_F(ScrollbarTest, DrawsTheThumbAndRegistersThePlacedTrack) {
    context.verticalScale = 1.2;
    ui::draw::beginSurface(context, ui::surface::workspace);
    {
        ui::ScopedPane pane(context, 7, {100, 50, 300, 250});
        // Track 200 layout units = 240 points; the body shows a third of the content.
        ui::draw::scrollbar(context, ScrollbarKind::help, Axis::vertical, 0x95959FFF, {290, 0, 10, 200}, 50, 100, 50);
    }
    ui::draw::endSurface(context);

    const auto rects = recording_kesto::callsOf(Kind::rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_DOUBLE_EQ(rects[0].x, 292);
    EXPECT_DOUBLE_EQ(rects[0].w, 6);
    EXPECT_DOUBLE_EQ(rects[0].h, 80);
    EXPECT_DOUBLE_EQ(rects[0].y, 80);  // halfway along the free 160 points

    ASSERT_EQ(context.scrollbars.regions.size(), 1u);
    const ui::ScrollbarRegion& region = context.scrollbars.regions[0];
    EXPECT_EQ(region.owner, 7u);
    EXPECT_EQ(region.surface, ui::surface::workspace);
    EXPECT_EQ(region.track, (Rect{390, 60, 10, 240}));
    EXPECT_DOUBLE_EQ(region.thumb, 80);
    EXPECT_DOUBLE_EQ(region.offset, 50);
    EXPECT_DOUBLE_EQ(region.maximum, 100);
    EXPECT_TRUE(region.seen);
}

TEST_F(ScrollbarTest, RegistersNothingWithoutAScrollableBody) {
    ui::draw::beginSurface(context, ui::surface::sidebar);
    ui::draw::scrollbar(context, ScrollbarKind::sidebar, Axis::vertical, 0, {0, 0, 0, 100}, 0, 10, 10);
    ui::draw::scrollbar(context, ScrollbarKind::sidebar, Axis::vertical, 0, {0, 0, 8, 100}, 0, 0, 10);
    ui::draw::scrollbar(context, ScrollbarKind::sidebar, Axis::vertical, 0, {0, 0, 8, 100}, 0, 10, 0);
    EXPECT_TRUE(context.scrollbars.regions.empty());
    EXPECT_TRUE(recording_kesto::callsOf(Kind::rect).empty());
}

TEST_F(ScrollbarTest, PrunesRegionsAFrameOfTheirSurfaceDidNotDraw) {
    ui::draw::beginSurface(context, ui::surface::sidebar);
    ui::draw::scrollbar(context, ScrollbarKind::sidebar, Axis::vertical, 0, {222, 0, 8, 100}, 0, 10, 10);
    ui::draw::endSurface(context);
    ui::draw::beginSurface(context, ui::surface::workspace);
    ui::draw::scrollbar(context, ScrollbarKind::help, Axis::vertical, 0, {0, 0, 8, 100}, 0, 10, 10);
    ui::draw::scrollbar(context, ScrollbarKind::congressHorizontal, Axis::horizontal, 0, {0, 90, 100, 6}, 0, 10, 10);
    ui::draw::endSurface(context);

    // The next workspace frame draws only the horizontal one; it keeps its place in the list.
    ui::draw::beginSurface(context, ui::surface::workspace);
    ui::draw::scrollbar(context, ScrollbarKind::congressHorizontal, Axis::horizontal, 0, {0, 90, 100, 6}, 5, 10, 10);
    ui::draw::endSurface(context);

    EXPECT_THAT(kinds(), ::testing::ElementsAre(ScrollbarKind::sidebar, ScrollbarKind::congressHorizontal));
    EXPECT_DOUBLE_EQ(context.scrollbars.regions[1].offset, 5);
}

TEST_F(ScrollbarTest, EndsTheDragWhenItsRegionGoesOrChanges) {
    const ui::ScrollbarKey key{ui::surface::sidebar, 0, ScrollbarKind::sidebar, 0};
    auto frame = [&](bool draw, double height) {
        ui::draw::beginSurface(context, ui::surface::sidebar);
        if (draw) ui::draw::scrollbar(context, ScrollbarKind::sidebar, Axis::vertical, 0, {222, 0, 8, height}, 3, 10, 10);
        ui::draw::endSurface(context);
    };
    auto press = [&] {
        const ui::ScrollbarRegion& region = context.scrollbars.regions.at(0);
        context.scrollbars.drag = {.active = true, .key = key, .track = region.track, .offset = region.offset,
                                   .maximum = region.maximum, .thumb = region.thumb, .axis = region.axis, .grab = 4};
    };

    frame(true, 100);
    press();
    frame(true, 100);
    EXPECT_TRUE(context.scrollbars.drag.active) << "same geometry, other offset";
    frame(true, 120);
    EXPECT_FALSE(context.scrollbars.drag.active) << "track changed";

    press();
    frame(false, 120);
    EXPECT_FALSE(context.scrollbars.drag.active) << "region gone";
}

TEST(ScrollbarKindNames, AreTheAgentsNames) {
    EXPECT_EQ(ui::scrollbarKindName(ScrollbarKind::congressVertical), "congress_vertical");
    EXPECT_EQ(ui::scrollbarKindName(ScrollbarKind::cryptoTicket), "crypto_ticket");
}

} // namespace
