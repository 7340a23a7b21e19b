#include "ui/draw.hpp"

#include "support/recording_kesto.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using recording_kesto::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ui::Rect;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }

    void openPane(ui::PaneId pane, Rect body) {
        ui::draw::beginSurface(context, ui::surface::workspace);
        context.scope = ui::PaneScope::of(pane, body);
    }

    std::vector<ui::ActionId> recordedActions() const {
        std::vector<ui::ActionId> actions;
        for (const ui::FrameControl& control : context.controls) actions.push_back(control.action);
        return actions;
    }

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
        {"clipped at the pane's top left", 1.0, true, 0, {-5, -5, 10, 10}, {0, 28, 5, 5}, 3, 181920},
        {"negative id kept", 1.0, true, -6, {0, 0, 5, 5}, {0, 28, 5, 5}, 3, -6},
        {"outside a pane", 1.2, false, 402, {8, 100, 26, 22}, {8, 120, 26, 26.4}, 2, 402},
    };
    for (const Case& c : cases) {
        context.verticalScale = c.scale;
        context.surface = ui::surface::workspace;
        context.scope = c.scoped ? ui::PaneScope::of(5, {0, 28, 400, 200}) : ui::PaneScope{};
        const ui::ControlPlacement placed =
            ui::draw::placement(context, ui::surface::header, c.action, c.rect);
        EXPECT_TRUE(placed.visible) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.x, c.placed.x) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.y, c.placed.y) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.w, c.placed.w) << c.what;
        EXPECT_DOUBLE_EQ(placed.rect.h, c.placed.h) << c.what;
        EXPECT_EQ(placed.surface, c.surface) << c.what;
        EXPECT_EQ(placed.action, c.placedAction) << c.what;
    }
}

TEST_F(DrawTest, DeclaresNothingForAControlWithoutArea) {
    openPane(5, {0, 28, 400, 200});
    ui::draw::button(context, 3, 7, "Beyond", 0, {400, 10, 20, 20});
    ui::draw::button(context, 3, 7, "Below", 0, {10, 200, 20, 20});
    context.scope = {};
    ui::draw::button(context, 3, 7, "Flat", 0, {10, 10, 0, 20});

    EXPECT_THAT(context.controls, IsEmpty());
    EXPECT_THAT(recording_kesto::callsOf(Kind::control), IsEmpty());
}

TEST_F(DrawTest, DeclaresAndRecordsAButton) {
    openPane(5, {0, 28, 400, 200});
    ui::draw::button(context, ui::surface::header, 7, "Open", ui::style::selected, {390, 190, 20, 20});

    ASSERT_EQ(context.controls.size(), 1u);
    const ui::FrameControl& control = context.controls[0];
    EXPECT_EQ(control.rect, (Rect{390, 218, 10, 10}));
    EXPECT_EQ(control.surface, ui::surface::workspace);
    EXPECT_EQ(control.action, 181927);
    EXPECT_EQ(control.label(), "Open");
    EXPECT_EQ(control.style, ui::style::selected);

    const auto calls = recording_kesto::callsOf(Kind::control);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].surface, ui::surface::workspace);
    EXPECT_EQ(calls[0].action, 181927);
    EXPECT_EQ(calls[0].text, "Open");
    EXPECT_EQ(calls[0].value, ui::style::selected);
    EXPECT_EQ((Rect{calls[0].x, calls[0].y, calls[0].w, calls[0].h}), (Rect{390, 218, 10, 10}));
}

TEST_F(DrawTest, CutsLabelsAtACharacterBoundary) {
    const std::string ascii(300, 'a');
    // "é" is two bytes; starting at byte 255 it puts a continuation byte at byte 256.
    const std::string split = std::string(255, 'a') + "\xC3\xA9" + "tail";
    const std::string exact = std::string(254, 'a') + "\xC3\xA9" + "tail";
    const std::pair<std::string, std::string> cases[] = {
        {ascii, std::string(256, 'a')},
        {split, std::string(255, 'a')},
        {exact, std::string(254, 'a') + "\xC3\xA9"},
        {"short", "short"},
    };
    for (const auto& [label, kept] : cases) {
        recording_kesto::reset();
        ui::draw::beginSurface(context, ui::surface::header);
        ui::draw::button(context, ui::surface::header, 1, label, 0, {0, 0, 10, 10});
        ASSERT_EQ(context.controls.size(), 1u);
        EXPECT_EQ(context.controls[0].label(), kept) << label.size();
        EXPECT_EQ(recording_kesto::callsOf(Kind::control).at(0).text, kept) << label.size();
    }
}

TEST_F(DrawTest, GrowsTheControlListFrom32) {
    ui::draw::beginSurface(context, ui::surface::header);
    ui::draw::button(context, ui::surface::header, 1, "A", 0, {0, 0, 10, 10});
    EXPECT_EQ(context.controls.capacity(), 32u);
    for (int i = 0; i < 32; ++i) ui::draw::button(context, ui::surface::header, 1, "A", 0, {0, 0, 10, 10});
    EXPECT_EQ(context.controls.capacity(), 64u);
}

TEST_F(DrawTest, FrameDropsOnlyItsOwnSurfacesControls) {
    ui::draw::beginSurface(context, ui::surface::header);
    ui::draw::button(context, ui::surface::header, 402, "Toggle Sidebar", 0, {8, 8, 26, 22});
    ui::draw::endSurface(context);
    ui::draw::beginSurface(context, ui::surface::sidebar);
    ui::draw::button(context, ui::surface::sidebar, 3400, "Row", 0, {0, 0, 200, 20});
    ui::draw::endSurface(context);
    ui::draw::beginSurface(context, ui::surface::header);
    ui::draw::endSurface(context);

    EXPECT_THAT(recordedActions(), ElementsAre(3400));
}

TEST_F(DrawTest, DeclaresAnInputWithItsPlaceholderAsLabel) {
    openPane(2, {10, 0, 300, 100});
    ui::draw::input(context, ui::surface::header, 6180, "pelosi", "Search", {0, 10, 100, 20});

    ASSERT_EQ(context.controls.size(), 1u);
    EXPECT_EQ(context.controls[0].label(), "Search");
    const auto calls = recording_kesto::callsOf(Kind::input);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].action, ui::draw::paneAction(2, 6180));
    EXPECT_EQ(calls[0].text, "pelosi");
    EXPECT_EQ(calls[0].text2, "Search");
    EXPECT_DOUBLE_EQ(calls[0].x, 10);
}

TEST_F(DrawTest, DeclaresAChoiceWithAControlPerItem) {
    openPane(1, {0, 0, 400, 200});
    const std::string_view labels[] = {"Limit", "Market", "Stop \"x\""};
    ui::draw::choice(context, 4030, labels, 1, {20, 10, 100, 20});

    const ui::ActionId base = ui::draw::paneAction(1, 4030);
    EXPECT_THAT(recordedActions(), ElementsAre(base, base + 1, base + 2));
    EXPECT_EQ(context.controls[1].style, ui::style::selected);
    EXPECT_EQ(context.controls[2].label(), "Stop \"x\"");
    const auto calls = recording_kesto::callsOf(Kind::choice);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].action, base);
    EXPECT_EQ(calls[0].text, R"(["Limit","Market","Stop \"x\""])");
    EXPECT_EQ(calls[0].value, 1);
}

TEST_F(DrawTest, DeclaresNoChoiceTheNativeLayerWouldRefuse) {
    const std::vector<std::string_view> none;
    const std::vector<std::string_view> empty{"A", ""};
    const std::string long129(129, 'x');
    const std::vector<std::string_view> tooLong{long129};
    const std::vector<std::string_view> broken{"\xC3"};
    const std::vector<std::string_view> tooMany(1025, "A");
    ui::draw::beginSurface(context, ui::surface::workspace);
    for (const auto* labels : {&none, &empty, &tooLong, &broken, &tooMany})
        ui::draw::choice(context, 2100, *labels, 0, {0, 0, 100, 20});

    EXPECT_THAT(context.controls, IsEmpty());
    EXPECT_THAT(recording_kesto::callsOf(Kind::choice), IsEmpty());
}

TEST_F(DrawTest, CutsDrawnTextAndScalesItsY) {
    context.verticalScale = 1.2;
    const std::string longText(2000, 'x');
    ui::draw::text(context, ui::Weight::semibold, 0x112233FF, longText, 4, 10, 11);

    const auto calls = recording_kesto::callsOf(Kind::text);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, std::string(1023, 'x'));
    EXPECT_EQ(calls[0].value, 2);
    EXPECT_FALSE(calls[0].mono);
    EXPECT_DOUBLE_EQ(calls[0].y, 12);
}

TEST_F(DrawTest, ElidesTextThatDoesNotFitAtACharacterBoundary) {
    const double em = recording_kesto::textWidth("x", false, 10);
    const struct {
        std::string_view line;
        double characters;
        std::string_view drawn;
    } cases[] = {
        {"Morning", 7, "Morning"},
        {"Morning", 6.5, "Morni\u2026"},
        {"\u00C9t\u00E9 d\u00E9sk", 4, "\u00C9t\u00E9\u2026"},
        {"Morning", 1, "\u2026"},
        {"Morning", 0.5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::draw::elided(c.line, ui::Weight::regular, false, 10, c.characters * em), c.drawn)
            << c.line;
}

TEST_F(DrawTest, PaintsAPressedButtonFaceOnALightPalette) {
    context.palette = ui::theme::lightPalette;
    ui::draw::beginSurface(context, ui::surface::workspace);
    recording_kesto::answers().pressed[{ui::surface::workspace, 540}] = true;

    const double offset = ui::draw::buttonFace(context, 540, ui::draw::ButtonState::normal, {10, 20, 80, 30});

    EXPECT_DOUBLE_EQ(offset, 1);
    const auto rects = recording_kesto::callsOf(Kind::rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].color, 0xD0D0D6FFu);
    const auto gradients = recording_kesto::callsOf(Kind::gradient);
    ASSERT_EQ(gradients.size(), 1u);
    EXPECT_EQ(gradients[0].color, 0xDDDDE3FFu);
    EXPECT_EQ(gradients[0].color2, 0xE9E9EDFFu);
    EXPECT_DOUBLE_EQ(gradients[0].y, 22);
    EXPECT_DOUBLE_EQ(gradients[0].h, 27);
    const auto strokes = recording_kesto::callsOf(Kind::stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].color, 0x20202550u);
    EXPECT_DOUBLE_EQ(strokes[0].y, 22.5);
}

TEST_F(DrawTest, LightsAHoveredSelectedFace) {
    openPane(4, {100, 50, 300, 200});
    context.hover = {.x = 150, .y = 80, .surface = ui::surface::workspace, .valid = true};

    const double offset =
        ui::draw::buttonFace(context, 12, ui::draw::ButtonState::selected, {40, 20, 80, 30});

    EXPECT_DOUBLE_EQ(offset, 0);
    EXPECT_EQ(recording_kesto::callsOf(Kind::controlPressed).at(0).action, ui::draw::paneAction(4, 12));
    EXPECT_EQ(recording_kesto::callsOf(Kind::gradient).at(0).color, 0x424245FFu);
    const auto rects = recording_kesto::callsOf(Kind::rect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].color, context.palette.accentTint);
    EXPECT_EQ(recording_kesto::callsOf(Kind::stroke).at(0).color, context.palette.accent);
}

TEST_F(DrawTest, EncodesAndDecodesPaneActions) {
    EXPECT_EQ(ui::draw::paneAction(1, 0), 116384);
    EXPECT_EQ(ui::draw::paneAction(130001, 16383), 2130052767);
    EXPECT_EQ(ui::draw::paneAction(7, -9), -9);
    EXPECT_EQ(ui::draw::actionPane(context, 116384), 1u);
    EXPECT_EQ(ui::draw::actionPane(context, 2130052767), 130001u);
    EXPECT_EQ(ui::draw::actionPane(context, 99999), std::nullopt);
    EXPECT_EQ(ui::draw::actionPane(context, -4), std::nullopt);
    EXPECT_EQ(ui::draw::actionPane(context, -3), std::nullopt);
}

TEST_F(DrawTest, TargetsTipsAtTheDeclaredControl) {
    EXPECT_EQ(ui::draw::controlTarget(context, 2, 402).action, 402);
    openPane(3, {0, 0, 100, 100});
    const ui::draw::ControlTarget target = ui::draw::controlTarget(context, 2, 207);
    EXPECT_EQ(target.surface, ui::surface::workspace);
    EXPECT_EQ(target.action, ui::draw::paneAction(3, 207));
}

} // namespace
