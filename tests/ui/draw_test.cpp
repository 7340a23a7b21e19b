#include "ui/draw.hpp"

#include "support/recording_kesto.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using recording_kesto::Kind;
using ui::Rect;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }

    ui::Context context;
};

TEST_F(DrawTest, PlacesControlsThroughThePaneScopeAndTheScale) {
    struct Case {
        const char* what;
        double scale;
        bool scoped;
        ui::ActionId action;
        Rect rect;
        Rect placed;
        ui::SurfaceId surface;
        ui::ActionId placedAction;
    };
    const Case cases[] = {
        {"clipped to the pane", 1.0, true, 7, {390, 190, 20, 20}, {390, 218, 10, 10}, 3, 181927},
        {"scaled inside the pane", 1.2, true, 7, {10, 10, 20, 20}, {10, 45.6, 20, 24}, 3, 181927},
        {"negative id kept", 1.0, true, -6, {0, 0, 5, 5}, {0, 28, 5, 5}, 3, -6},
        {"outside a pane", 1.2, false, 402, {8, 100, 26, 22}, {8, 120, 26, 26.4}, 2, 402},
    };
    for (const Case& c : cases) {
        context.verticalScale = c.scale;
        context.surface = ui::surface::workspace;
        context.scope = c.scoped ? ui::PaneScope::of(5, {0, 28, 400, 200}) : ui::PaneScope{};
        const ui::ControlPlacement placed = ui::draw::placement(context, ui::surface::header, c.action, c.rect);
        EXPECT_TRUE(placed.visible) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.x, c.placed.x) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.y, c.placed.y) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.w, c.placed.w) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.h, c.placed.h) << c.what;
        EXPECT_EQ(placed.surface, c.surface) << c.what;
        EXPECT_EQ(placed.action, c.placedAction) << c.what;
    }
}

} // namespace
