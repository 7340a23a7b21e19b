#include "settings/shortcut_draw.hpp"

#include "support/recording_kesto.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace rk = recording_kesto;
namespace shortcut_ui = settings::shortcut_ui;
using testing::ElementsAre;

// Recording metrics: a data-font character is 11.5 x 0.6 = 6.9 points wide, so a chip is the
// text width + 16, at least 28; the text is 13.8 high, so a chip is 28 high.
constexpr double cmdChip = 3 * 6.9 + 16;
constexpr double shiftChip = 5 * 6.9 + 16;

struct ShortcutControl : testing::Test {
    void SetUp() override {
        rk::reset();
        context.surface = ui::surface::workspace;
    }
    void draw(std::string_view text, bool capturing, shortcut_ui::Placement at) {
        shortcut_ui::draw(context, 8200, text, capturing, at);
    }
    ui::Context context;
};

TEST_F(ShortcutControl, SplitsAtPlusIntoChipsOnOneLineWhenTheyFit) {
    const shortcut_ui::Layout caps = shortcut_ui::layout("Cmd+Shift+P", 208);
    ASSERT_EQ(caps.count, 3u);
    EXPECT_EQ(caps.chips[0].text, "Cmd");
    EXPECT_EQ(caps.chips[1].text, "Shift");
    EXPECT_EQ(caps.chips[2].text, "P");
    EXPECT_DOUBLE_EQ(caps.chips[2].width, 28);
    EXPECT_EQ(caps.lines, 1);
    EXPECT_DOUBLE_EQ(caps.lineWidths[0], cmdChip + 4 + shiftChip + 4 + 28);
}

TEST_F(ShortcutControl, WrapsNarrowControlsAndGrowsByAChipPerLine) {
    const shortcut_ui::Layout caps = shortcut_ui::layout("Cmd+Shift+P", 60);
    EXPECT_EQ(caps.lines, 3);
    EXPECT_EQ(caps.chips[2].line, 2);
    EXPECT_DOUBLE_EQ(shortcut_ui::height(caps, 1.0), 3 * 28 + 2 * 4);
    EXPECT_DOUBLE_EQ(shortcut_ui::height(caps, 0.8), (3 * 28 + 2 * 4) / 0.8);
}

TEST_F(ShortcutControl, SkipsEmptyPartsAndKeepsAtMostEight) {
    EXPECT_EQ(shortcut_ui::layout("A++B+", 500).count, 2u);
    EXPECT_EQ(shortcut_ui::layout("1+2+3+4+5+6+7+8+9+10", 5000).count, 8u);
    EXPECT_EQ(shortcut_ui::layout("", 100).count, 0u);
    EXPECT_EQ(shortcut_ui::layout("", 100).lines, 1);
}

TEST_F(ShortcutControl, FitCutsWithAnEllipsis) {
    EXPECT_EQ(shortcut_ui::fit("Shift", 100), "Shift");
    const std::string cut = shortcut_ui::fit("Shift", 20);
    EXPECT_EQ(cut, "S…");
    EXPECT_EQ(shortcut_ui::fit("Shift", 1), "");
}

TEST_F(ShortcutControl, RightAlignsTheKeyCapsWithoutAButton) {
    draw("Cmd+P", false, {.x = 10, .y = 100, .width = 208, .visibleTop = 0, .visibleBottom = 1000});
    const auto bases = rk::callsOf(rk::Kind::rect);
    ASSERT_EQ(bases.size(), 2u);
    EXPECT_DOUBLE_EQ(bases[0].x, 10 + 208 - (cmdChip + 4 + 28));
    EXPECT_DOUBLE_EQ(bases[1].x + bases[1].w, 10 + 208);
    EXPECT_THAT(rk::drawnTexts(), ElementsAre("Cmd", "P"));
    const auto controls = rk::callsOf(rk::Kind::control);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].text, "Cmd+P");
    EXPECT_EQ(rk::callsOf(rk::Kind::controlTip)[0].text, "Click, then press the new shortcut (Esc cancels)");
}

TEST_F(ShortcutControl, PressedMovesTheKeyCapsDownByTwoPoints) {
    draw("P", false, {.x = 0, .y = 100, .width = 208, .visibleTop = 0, .visibleBottom = 1000});
    const double restingY = rk::callsOf(rk::Kind::gradient)[0].y;
    const double restingText = rk::callsOf(rk::Kind::text)[0].y;
    rk::reset();
    rk::answers().pressed[{ui::surface::workspace, 8200}] = true;
    draw("P", false, {.x = 0, .y = 100, .width = 208, .visibleTop = 0, .visibleBottom = 1000});
    EXPECT_DOUBLE_EQ(rk::callsOf(rk::Kind::gradient)[0].y, restingY + 2);
    EXPECT_DOUBLE_EQ(rk::callsOf(rk::Kind::text)[0].y, restingText + 2);
}

TEST_F(ShortcutControl, DeclaresOnlyTheVisiblePart) {
    draw("P", false, {.x = 0, .y = 40, .width = 208, .visibleTop = 50, .visibleBottom = 1000});
    const auto controls = rk::callsOf(rk::Kind::control);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_DOUBLE_EQ(controls[0].y, 50);
    EXPECT_DOUBLE_EQ(controls[0].h, 18);
    rk::reset();
    draw("P", false, {.x = 0, .y = 0, .width = 208, .visibleTop = 50, .visibleBottom = 1000});
    EXPECT_TRUE(rk::callsOf(rk::Kind::rect).empty());
    EXPECT_TRUE(rk::callsOf(rk::Kind::control).empty());
}

TEST_F(ShortcutControl, CapturingPulsesTheOutlineAndAsksForTheChord) {
    rk::answers().capturePulse = 0.5;
    draw("Cmd+P", true, {.x = 0, .y = 100, .width = 208, .visibleTop = 0, .visibleBottom = 1000});
    EXPECT_THAT(rk::drawnTexts(), ElementsAre("Type shortcut…"));
    const auto outline = rk::callsOf(rk::Kind::stroke);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].color & 0xffu, (context.palette.accent & 0xffu) / 2 + 1);
    EXPECT_EQ(rk::callsOf(rk::Kind::control)[0].text, "Type shortcut…");
    EXPECT_EQ(rk::callsOf(rk::Kind::controlTip)[0].text,
              "Press the new shortcut. Escape or click again to cancel.");
}

TEST_F(ShortcutControl, UnboundSitsAtTheRightOrBesideTheButton) {
    draw("Unbound", false, {.x = 0, .y = 100, .width = 208, .visibleTop = 0, .visibleBottom = 1000});
    EXPECT_DOUBLE_EQ(rk::callsOf(rk::Kind::text)[0].x, 208 - 6 - 7 * 6.9);
    rk::reset();
    draw("Unbound", false,
         {.x = 0, .y = 100, .width = 208, .visibleTop = 0, .visibleBottom = 1000, .buttonWidth = 120});
    EXPECT_THAT(rk::drawnTexts(), ElementsAre("Unbound", "Change shortcut"));
    EXPECT_DOUBLE_EQ(rk::callsOf(rk::Kind::text)[0].x, 6);
    EXPECT_DOUBLE_EQ(rk::callsOf(rk::Kind::control)[0].w, 208 + 120 + 12);
}

} // namespace
