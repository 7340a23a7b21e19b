#include "settings/help_draw.hpp"

#include "settings/shortcut_catalogue.hpp"
#include "support/recording_kesto.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace rk = recording_kesto;
namespace help_ui = settings::help_ui;
using settings::Action;

struct HelpView : testing::Test {
    void SetUp() override {
        rk::reset();
        context.surface = ui::surface::workspace;
    }
    help_ui::Canvas canvas(double width, std::string_view filter = {}) {
        return {.width = width,
                .height = 1e7,
                .scroll = 0,
                .draw = true,
                .context = &context,
                .prefs = &prefs,
                .filter = filter};
    }
    // The calls of one kind whose text is `text`.
    static std::vector<rk::Call> withText(rk::Kind kind, std::string_view text) {
        std::vector<rk::Call> found;
        for (const rk::Call& call : rk::callsOf(kind))
            if (call.text == text) found.push_back(call);
        return found;
    }
    static std::size_t drawnCount(std::string_view text) { return withText(rk::Kind::text, text).size(); }
    ui::Context context;
    settings::Prefs prefs;
};

TEST_F(HelpView, DescriptionsMoveBesideTheExamplesFrom600Wide) {
    help_ui::layout(canvas(599));
    EXPECT_DOUBLE_EQ(withText(rk::Kind::text, "US equities and ETFs").at(0).x, 18);
    rk::reset();
    help_ui::layout(canvas(600));
    EXPECT_DOUBLE_EQ(withText(rk::Kind::text, "US equities and ETFs").at(0).x, 326);
}

TEST_F(HelpView, MeasuringAndDrawingAgree) {
    for (const double width : {320.0, 599.0, 700.0, 1200.0}) {
        rk::reset();
        help_ui::Canvas measured = canvas(width);
        measured.draw = false;
        measured.height = 0;
        const double height = help_ui::layout(measured);
        EXPECT_TRUE(rk::callsOf(rk::Kind::text).empty());
        EXPECT_DOUBLE_EQ(help_ui::layout(canvas(width)), height) << width;
        EXPECT_GT(height, 2000);
    }
}

TEST_F(HelpView, DrawsOnlyTheVisibleBandOfTheBody) {
    help_ui::Canvas view = canvas(800);
    view.height = 300;
    view.scroll = 120;
    help_ui::layout(view);
    for (const rk::Call& text : rk::callsOf(rk::Kind::text)) {
        EXPECT_GT(text.y + 20, 50) << text.text;
        EXPECT_LT(text.y, 290) << text.text;
    }
    for (const rk::Call& control : rk::callsOf(rk::Kind::control)) {
        EXPECT_GE(control.y, 50) << control.text;
        EXPECT_LE(control.y + control.h, 290) << control.text;
    }
}

TEST_F(HelpView, FilterHidesGroupsAndSaysWhenNothingMatches) {
    help_ui::layout(canvas(800, "no such shortcut"));
    EXPECT_EQ(drawnCount("No matching shortcuts."), 1u);
    EXPECT_EQ(drawnCount("Chart"), 0u);
    EXPECT_TRUE(rk::callsOf(rk::Kind::controlTip).empty());
    rk::reset();
    help_ui::layout(canvas(800, " \t "));
    EXPECT_EQ(drawnCount("No matching shortcuts."), 0u);
    EXPECT_EQ(rk::callsOf(rk::Kind::controlTip).size(), settings::shortcutCatalogue.size());
}

TEST_F(HelpView, FilteringForUnboundListsTheActionsWithoutAChord) {
    prefs.bindings[settings::index(Action::Magnet)] = {};
    prefs.bindings[settings::index(Action::Help)] = {};
    help_ui::layout(canvas(800, "UNBOUND"));
    const auto controls = rk::callsOf(rk::Kind::control);
    std::vector<std::int32_t> captures;
    for (const rk::Call& control : controls)
        if (control.action >= action_range::id(help_ui::Control::firstCapture) &&
            control.action < action_range::id(help_ui::Control::firstClear))
            captures.push_back(control.action - action_range::id(help_ui::Control::firstCapture));
    EXPECT_THAT(captures, testing::UnorderedElementsAre(settings::index(Action::Magnet),
                                                        settings::index(Action::Help)));
    EXPECT_EQ(withText(rk::Kind::control, "Unbound").size(), 2u);
}

TEST_F(HelpView, RowButtonsFollowTheBindingWhileTheRowRecords) {
    const auto buttons = [](std::int32_t row) {
        std::vector<std::string> labels;
        for (const rk::Call& control : rk::callsOf(rk::Kind::control))
            if (control.action == action_range::id(help_ui::Control::firstReset) + row ||
                control.action == action_range::id(help_ui::Control::firstClear) + row)
                labels.push_back(control.text);
        return labels;
    };
    const auto magnet = static_cast<std::int32_t>(settings::index(Action::Magnet));
    help_ui::layout(canvas(800));
    EXPECT_TRUE(buttons(magnet).empty()) << "no pointer over the row";

    rk::reset();
    rk::answers().captureAction = action_range::id(help_ui::Control::firstCapture) + magnet;
    help_ui::layout(canvas(800));
    EXPECT_THAT(buttons(magnet), testing::ElementsAre("Clear"));
    EXPECT_EQ(withText(rk::Kind::control, "Type shortcut…").size(), 1u);

    rk::reset();
    rk::answers().captureAction = action_range::id(help_ui::Control::firstCapture) + magnet;
    prefs.bindings[settings::index(Action::Magnet)] = {};
    help_ui::layout(canvas(800));
    EXPECT_THAT(buttons(magnet), testing::ElementsAre("Reset"));

    rk::reset();
    rk::answers().captureAction = action_range::id(help_ui::Control::firstCapture) + magnet;
    prefs.bindings[settings::index(Action::Magnet)] = {{'q', settings::modifier::alt}, true};
    help_ui::layout(canvas(800));
    EXPECT_THAT(buttons(magnet), testing::ElementsAre("Reset", "Clear"));
}

TEST_F(HelpView, RowButtonsAppearUnderThePointer) {
    help_ui::Canvas view = canvas(800);
    help_ui::layout(view);
    const auto capture = withText(rk::Kind::control, "Alt+M");
    ASSERT_EQ(capture.size(), 1u);
    rk::reset();
    context.hover = {.x = 100, .y = capture[0].y + 5, .surface = ui::surface::workspace, .valid = true};
    help_ui::layout(view);
    EXPECT_EQ(withText(rk::Kind::control, "Clear").size(), 1u);
    EXPECT_TRUE(withText(rk::Kind::control, "Reset").empty());
}

TEST_F(HelpView, KeyCapsShowTheKeysToPress) {
    help_ui::layout(canvas(800, "Command palette"));
    EXPECT_EQ(withText(rk::Kind::control, "Ctrl+K").size(), 1u);
    EXPECT_EQ(drawnCount("Ctrl"), 1u);
}

TEST_F(HelpView, WrapBreaksLongWordsAndNeverStartsALineWithASpace) {
    const help_ui::Canvas view = canvas(800);
    // Interface font at 10 points: 5.5 per character.
    const double height = view.wrap("abcdefghij  klm", false, 0, 0, 100, 30, 10);
    const auto lines = rk::drawnTexts();
    EXPECT_THAT(lines, testing::ElementsAre("abcde", "fghij", "klm"));
    EXPECT_DOUBLE_EQ(height, 3 * 15);
    EXPECT_DOUBLE_EQ(view.wrap("", false, 0, 0, 0, 30, 10), 0);
}

TEST_F(HelpView, LabelsTooWideEndInAnEllipsis) {
    EXPECT_EQ(help_ui::fitLabel("Reset", 100, 10), "Reset");
    EXPECT_EQ(help_ui::fitLabel("Restore defaults", 30, 10), "Rest…");
    EXPECT_EQ(help_ui::fitLabel("Restore", 1, 10), "");
}

TEST_F(HelpView, FilterIgnoresCaseAndSurroundingBlanks) {
    EXPECT_TRUE(help_ui::contains("Toggle magnet", " MAGnet\n"));
    EXPECT_TRUE(help_ui::contains("Toggle magnet", "\t"));
    EXPECT_FALSE(help_ui::contains("Toggle magnet", "magnets"));
    EXPECT_FALSE(help_ui::contains("", "x"));
}

} // namespace
