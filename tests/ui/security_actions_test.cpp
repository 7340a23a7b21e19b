#include "ui/security_actions.hpp"

#include "support/recording_kesto.hpp"
#include "ui/draw.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using recording_kesto::Kind;
namespace sa = ui::security_actions;

sa::Row row(std::string_view key, std::uint8_t kind = 1) {
    return {.owner = 9,
            .security = 4,
            .key = key,
            .rowValue = 2,
            .surface = ui::surface::workspace,
            .rowFlags = 0,
            .kind = kind};
}

class SecurityRowsTest : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }

    // One frame of the workspace that draws the row's control when `id` is given.
    ui::ActionId drawRow(const sa::Row& drawn) {
        const auto id = sa::bind(context.securityRows, drawn);
        EXPECT_TRUE(id.has_value());
        ui::draw::button(context, ui::surface::workspace, *id, "AAPL", 0, {0, 0, 100, 20});
        return *id;
    }

    ui::Context context;
};

TEST_F(SecurityRowsTest, KeepsAnIdWhileTheRowIsDrawnInEveryFrame) {
    ui::draw::beginSurface(context, ui::surface::workspace);
    const ui::ActionId first = drawRow(row("AAPL"));
    ui::draw::endSurface(context);
    ui::draw::beginSurface(context, ui::surface::workspace);
    EXPECT_EQ(drawRow(row("AAPL")), first);
    EXPECT_EQ(drawRow(row("MSFT")), first - 3);
    ui::draw::endSurface(context);

    EXPECT_EQ(first, -3);
    EXPECT_EQ(context.securityRows.records().size(), 2u);
}

TEST_F(SecurityRowsTest, RetiresRowsNotDrawnInAFrameOfTheirSurface) {
    ui::draw::beginSurface(context, ui::surface::workspace);
    const ui::ActionId first = drawRow(row("AAPL"));
    ui::draw::endSurface(context);
    // Another surface's frame leaves the row alone.
    ui::draw::beginSurface(context, ui::surface::sidebar);
    ui::draw::endSurface(context);
    EXPECT_NE(context.securityRows.find(first), nullptr);

    ui::draw::beginSurface(context, ui::surface::workspace);
    ui::draw::endSurface(context);
    EXPECT_EQ(context.securityRows.find(first), nullptr);

    ui::draw::beginSurface(context, ui::surface::workspace);
    EXPECT_EQ(drawRow(row("AAPL")), first - 3);
}

TEST_F(SecurityRowsTest, ResolvesOnlyRowsLiveInTheCurrentFrame) {
    ui::draw::beginSurface(context, ui::surface::workspace);
    const ui::ActionId drawn = drawRow(row("AAPL"));
    const auto undrawn = sa::bind(context.securityRows, row("MSFT"));

    const auto live = ui::draw::securityAction(context, drawn);
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(live->key, "AAPL");
    EXPECT_EQ(live->owner, 9u);
    EXPECT_EQ(live->security, 4u);
    EXPECT_EQ(live->rowValue, 2u);
    EXPECT_EQ(ui::draw::actionPane(context, drawn), 9u);
    // Bound but without a control on screen.
    EXPECT_EQ(ui::draw::securityAction(context, *undrawn), std::nullopt);
    EXPECT_EQ(ui::draw::actionPane(context, *undrawn), std::nullopt);

    // The next frame of the surface has not drawn it yet.
    ui::draw::endSurface(context);
    ui::draw::beginSurface(context, ui::surface::workspace);
    EXPECT_EQ(ui::draw::securityAction(context, drawn), std::nullopt);
}

TEST_F(SecurityRowsTest, MakesTwoStateButtonsForTheirKinds) {
    ui::draw::beginSurface(context, ui::surface::workspace);
    for (std::uint8_t kind = 0; kind <= sa::maxKind; ++kind) drawRow(row("AAPL", kind));

    std::vector<bool> twoState;
    for (const auto& call : recording_kesto::callsOf(Kind::control))
        twoState.push_back((call.value & ui::style::twoState) != 0);
    EXPECT_THAT(twoState, ::testing::ElementsAre(true, false, false, true, true, true, true));
}

TEST(SecurityRowBind, RejectsBadRows) {
    sa::Registry registry;
    sa::Row noSurface = row("AAPL");
    noSurface.surface = 0;
    const sa::Row cases[] = {noSurface, row(""), row("\xFF"), row(std::string_view{"A\0B", 3})};
    for (const sa::Row& bad : cases) {
        const auto id = sa::bind(registry, bad);
        ASSERT_FALSE(id.has_value()) << bad.key;
        EXPECT_EQ(id.error(), base::Error::InvalidSecurityAction) << bad.key;
    }
    EXPECT_TRUE(registry.records().empty());
}

TEST(SecurityRowBind, FailsOnceTheIdsAreExhausted) {
    sa::Registry registry{sa::maxCounter};
    EXPECT_EQ(sa::bind(registry, row("AAPL")), -2147483646);
    // An existing row still finds its id.
    EXPECT_EQ(sa::bind(registry, row("AAPL")), -2147483646);
    const auto exhausted = sa::bind(registry, row("MSFT"));
    ASSERT_FALSE(exhausted.has_value());
    EXPECT_EQ(exhausted.error(), base::Error::ActionHandleExhausted);
}

TEST(SecurityRowBind, DeinitKeepsTheCounter) {
    sa::Registry registry;
    ASSERT_TRUE(sa::bind(registry, row("AAPL")));
    ASSERT_TRUE(sa::bind(registry, row("MSFT")));
    registry.retire(0);
    EXPECT_EQ(registry.records().at(0).key, "MSFT");
    registry.deinit();
    EXPECT_TRUE(registry.records().empty());
    EXPECT_EQ(sa::bind(registry, row("AAPL")), -9);
}

} // namespace
