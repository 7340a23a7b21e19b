#include "settings/preference_actions.hpp"

#include "market/result_matchers.hpp"
#include "settings/help_draw.hpp"
#include "settings/shortcut_catalogue.hpp"
#include "settings/window_draw.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::Error;
using market::testing::FailsWith;
using settings::Action;
using settings::Chord;
using settings::Prefs;
namespace ui_ = settings::preferences_ui;
namespace mod = settings::modifier;

TEST(SettingsControls, ChangeTheSettingTheyShow) {
    Prefs prefs;
    const auto press = [&prefs](ui::ActionId id) {
        const ui_::Outcome outcome = ui_::action(prefs, id);
        EXPECT_TRUE(outcome.handled && outcome.applied && outcome.result) << id;
    };
    press(8002);
    press(8011);
    press(8023);
    press(8045);
    press(8053);
    press(8064);
    press(8082);
    press(8040);
    press(8070);
    press(8071);
    EXPECT_EQ(prefs.appearance.density, settings::Density::comfortable);
    EXPECT_EQ(prefs.appearance.ui_font, settings::UiFont::monospace);
    EXPECT_EQ(prefs.appearance.mono_font, settings::MonoFont::courier);
    EXPECT_EQ(prefs.appearance.sidebar_side, settings::SidebarSide::right);
    EXPECT_EQ(prefs.panels.chart_type, settings::ChartType::area);
    EXPECT_EQ(prefs.panels.timeframe, settings::Timeframe::h1);
    EXPECT_EQ(prefs.panels.book_depth, 50);
    EXPECT_FALSE(prefs.appearance.vibrancy);
    EXPECT_FALSE(prefs.panels.show_volume);
    EXPECT_FALSE(prefs.panels.congress_markers);

    // The ids the application handles itself, and ids between the controls.
    for (const ui::ActionId id : {8030, 8041, 8042, 8160, 8200, 8003, 8083})
        EXPECT_FALSE(ui_::action(prefs, id).handled) << id;
}

TEST(SettingsControls, ClearResetAndRestoreShortcuts) {
    Prefs prefs;
    std::string filter;
    const auto help = settings::index(Action::Help);
    ASSERT_TRUE(ui_::action(prefs, action_range::id(settings::help_ui::Control::firstClear) +
                                       static_cast<ui::ActionId>(help))
                    .result);
    EXPECT_FALSE(prefs.binding(Action::Help).bound);

    // F1 moves to Orders; resetting Help takes it back and leaves Orders unbound.
    ASSERT_TRUE(ui_::field(prefs, filter, Action::Help, "settings.shortcut", "Orders=F1"));
    ASSERT_TRUE(ui_::action(prefs, action_range::id(settings::help_ui::Control::firstReset) +
                                       static_cast<ui::ActionId>(help))
                    .result);
    EXPECT_EQ(prefs.binding(Action::Help).chord, (Chord{key::function(1), 0}));
    EXPECT_FALSE(prefs.binding(Action::Orders).bound);

    ASSERT_TRUE(ui_::action(prefs, action_range::id(settings::help_ui::Control::restoreDefaults)).result);
    EXPECT_EQ(prefs.bindings, settings::defaultBindings());
}

TEST(SettingsFields, SetShortcutsByNameOrForTheSelectedAction) {
    Prefs prefs;
    std::string filter;
    EXPECT_TRUE(ui_::field(prefs, filter, Action::Help, "settings.shortcut", "Watchlist=Cmd+J"));
    EXPECT_EQ(prefs.binding(Action::Watchlist).chord, (Chord{'j', mod::cmd}));
    // A whole value that is a chord is one, "=" key and all.
    EXPECT_TRUE(ui_::field(prefs, filter, Action::Help, "settings.shortcut", "Cmd+="));
    EXPECT_EQ(prefs.binding(Action::Help).chord, (Chord{'=', mod::cmd}));
    EXPECT_TRUE(ui_::field(prefs, filter, Action::Help, "settings.shortcut", "Watchlist=none"));
    EXPECT_FALSE(prefs.binding(Action::Watchlist).bound);

    const Prefs before = prefs;
    const std::pair<std::string_view, Error> refused[] = {
        {"Cmd+Q", Error::ReservedShortcut},         {"Helpx=Cmd+J", Error::UnknownShortcutAction},
        {"He=Cmd+J", Error::UnknownShortcutAction}, {"Help=Cmd+Shift+S", Error::ReservedShortcut},
        {"Help=Cmd+Nope", Error::InvalidChord},
    };
    for (const auto& [value, error] : refused)
        EXPECT_THAT(ui_::field(prefs, filter, Action::Help, "settings.shortcut", value), FailsWith(error))
            << value;
    EXPECT_EQ(prefs, before);
}

TEST(SettingsFields, CheckFontScaleAndFilter) {
    Prefs prefs;
    std::string filter;
    EXPECT_TRUE(ui_::field(prefs, filter, Action::Help, "settings.font_scale", "1.25"));
    EXPECT_DOUBLE_EQ(prefs.appearance.font_scale, 1.25);
    EXPECT_THAT(ui_::field(prefs, filter, Action::Help, "settings.font_scale", "1.5"),
                FailsWith(Error::InvalidFontScale));
    EXPECT_THAT(ui_::field(prefs, filter, Action::Help, "settings.font_scale", "big"),
                FailsWith(Error::InvalidCharacter));
    EXPECT_DOUBLE_EQ(prefs.appearance.font_scale, 1.25);

    EXPECT_TRUE(ui_::field(prefs, filter, Action::Help, "settings.shortcut_filter", "split"));
    EXPECT_EQ(filter, "split");
    EXPECT_THAT(
        ui_::input(filter, action_range::id(settings::help_ui::Control::filter), std::string(192, 'a')),
        FailsWith(Error::InvalidQuery));
    EXPECT_EQ(filter, "split");
    EXPECT_THAT(ui_::field(prefs, filter, Action::Help, "settings.theme", "dark"),
                FailsWith(Error::UnknownField));
}

TEST(SettingsWindow, SectionsFollowThePaneQuery) {
    using settings::window_ui::Section;
    const std::pair<std::string_view, Section> cases[] = {
        {"", Section::appearance},   {"layouts", Section::layouts},     {"hotkeys", Section::hotkeys},
        {"panels", Section::panels}, {"wallets", Section::wallets},     {"trading", Section::trading},
        {"agents", Section::agents}, {"nonsense", Section::appearance},
    };
    for (const auto& [query, section] : cases)
        EXPECT_EQ(settings::window_ui::sectionOf(query), section) << query;
}

} // namespace
