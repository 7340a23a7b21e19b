#include "settings/preferences.hpp"
#include "settings/shortcut_catalogue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using base::Error;
using settings::Action;
using settings::Chord;
using settings::Prefs;
namespace mod = settings::modifier;

TEST(Chord, ParsesEverySpelling) {
    const std::pair<std::string_view, Chord> cases[] = {
        {"cmd + shift + p", {'p', mod::cmd | mod::shift}},
        {"\u2318+\u21e7+P", {'p', mod::cmd | mod::shift}},
        {"Shift+Cmd+p", {'p', mod::cmd | mod::shift}},
        {"Cmd+Plus", {'+', mod::cmd}},
        {"control+option+Comma", {',', mod::ctrl | mod::alt}},
        {"F24", {0xF71B, 0}},
        {"f1", {0xF704, 0}},
        {"\tpagedown ", {0xF72D, 0}},
        {"F", {'f', 0}},
    };
    for (const auto& [text, chord] : cases) EXPECT_EQ(Chord::parse(text), chord) << text;
}

TEST(Chord, RejectsBadText) {
    const std::string_view cases[] = {
        "\u2318\u21e7P", "Ctrl+Ctrl+A", "A+B", "Cmd+", "Cmd++", "", "F0", "F25", "Cmd+Shift", "Cmd+\u00e9",
    };
    for (const std::string_view text : cases)
        EXPECT_EQ(Chord::parse(text), base::fail(Error::InvalidChord)) << text;
    EXPECT_EQ(Chord::parse(std::string(97, 'a')), base::fail(Error::InvalidChord));
}

TEST(Chord, FormatsModifiersInFixedOrder) {
    const std::pair<Chord, std::string_view> cases[] = {
        {{'p', mod::cmd | mod::shift}, "Cmd+Shift+P"},
        {{'f', mod::all}, "Ctrl+Cmd+Alt+Shift+F"},
        {{',', mod::cmd}, "Cmd+Comma"},
        {{0xF71B, 0}, "F24"},
        {{'[', mod::alt}, "Alt+["},
    };
    for (const auto& [chord, text] : cases) EXPECT_EQ(chord.format(), text) << text;
    EXPECT_EQ((Chord{'f', mod::all}.keyCapText()), "Ctrl+Super+Alt+Shift+F");
    EXPECT_EQ((Chord{',', mod::cmd}.keyCapText()), "Ctrl+Comma");
    EXPECT_EQ((Chord{'A', 0}.format()), base::fail(Error::InvalidChord));
    EXPECT_EQ((Chord{200, 0}.format()), base::fail(Error::InvalidChord));
}

TEST(Chord, ReservesOnlyExactModifiers) {
    EXPECT_TRUE(settings::reserved({'q', mod::cmd}));
    EXPECT_TRUE(settings::reserved({'s', mod::cmd | mod::shift}));
    EXPECT_TRUE(settings::reserved({'f', mod::cmd | mod::ctrl}));
    EXPECT_FALSE(settings::reserved({'q', mod::cmd | mod::alt}));
    EXPECT_FALSE(settings::reserved({'f', mod::cmd | mod::ctrl | mod::shift}));
    EXPECT_FALSE(settings::reserved({'q' + 256, mod::cmd}));
}

TEST(Prefs, DefaultsValidateAndMatchTheCatalogue) {
    const Prefs prefs;
    EXPECT_TRUE(prefs.validate());
    EXPECT_EQ(settings::shortcutRow(Action::Settings).defaultChord.format(), "Cmd+Comma");
    EXPECT_EQ(settings::shortcutRow(Action::Buy).defaultChord.format(), "Shift+B");
    EXPECT_EQ(settings::shortcutRow(Action::FrameTiming).defaultChord.format(), "F12");
    EXPECT_EQ(settings::actionName(Action::FocusCommand), "FocusCommand");
    for (const auto& binding : prefs.bindings) EXPECT_TRUE(binding.bound);
}

TEST(Prefs, ValidationNamesTheFirstBrokenRule) {
    const auto broken = [](auto change) {
        Prefs prefs;
        change(prefs);
        return prefs.validate();
    };
    EXPECT_TRUE(broken([](Prefs& p) { p.appearance.font_scale = 0.8; }));
    EXPECT_TRUE(broken([](Prefs& p) { p.appearance.font_scale = 1.4; }));
    EXPECT_EQ(broken([](Prefs& p) { p.appearance.font_scale = NAN; }), base::fail(Error::InvalidFontScale));
    EXPECT_EQ(broken([](Prefs& p) { p.panels.book_depth = 30; }), base::fail(Error::InvalidBookDepth));
    EXPECT_EQ(broken([](Prefs& p) { p.bindings[0].chord = {'Q', 0}; }), base::fail(Error::InvalidChord));
    EXPECT_EQ(broken([](Prefs& p) { p.bindings[3].chord = {'q', mod::cmd}; }),
              base::fail(Error::ReservedShortcut));
    EXPECT_EQ(broken([](Prefs& p) { p.bindings[9] = p.bindings[2]; }), base::fail(Error::ShortcutCollision));
    EXPECT_TRUE(broken([](Prefs& p) {
        p.bindings[9] = p.bindings[2];
        p.bindings[2] = {};
    }));
}

TEST(Prefs, BindingTakesTheChordFromItsHolder) {
    Prefs prefs;
    EXPECT_EQ(prefs.bind(Action::NewChart, {'k', mod::cmd}).value(), Action::CommandPalette);
    EXPECT_FALSE(prefs.binding(Action::CommandPalette).bound);
    EXPECT_EQ(prefs.binding(Action::NewChart).chord, (Chord{'k', mod::cmd}));
    EXPECT_EQ(prefs.bind(Action::NewChart, {'j', mod::cmd}).value(), std::nullopt);

    const Prefs before = prefs;
    EXPECT_EQ(prefs.bind(Action::Help, {'q', mod::cmd}), base::fail(Error::ReservedShortcut));
    EXPECT_EQ(prefs.bind(Action::Help, {1, 0}), base::fail(Error::InvalidChord));
    EXPECT_EQ(prefs, before);
}

} // namespace
