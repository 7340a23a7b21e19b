#include "settings/user_settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using base::Error;
using settings::Action;
using settings::Chord;
using settings::Prefs;
namespace mod = settings::modifier;
namespace file = settings::user_settings;

TEST(UserSettings, RoundTripsEverySetting) {
    Prefs prefs;
    prefs.appearance = {settings::ThemeMode::light,  settings::Density::comfortable, 1.25,
                        settings::UiFont::monospace, settings::MonoFont::bundled,    false,
                        settings::SidebarSide::right};
    prefs.panels = {settings::ChartType::area, settings::Timeframe::h4, false, false, 50};
    prefs.bindings[settings::index(Action::Orders)] = {};
    ASSERT_TRUE(prefs.bind(Action::Help, {'k', mod::cmd}));

    const std::string text = file::write(prefs).value();
    EXPECT_EQ(file::read(text), prefs);
    EXPECT_THAT(text,
                testing::StartsWith("{\n  \"version\": 1,\n  \"appearance\": {\n    \"mode\": \"light\""));
    EXPECT_THAT(text, testing::HasSubstr("\"font_scale\": 1.25e0"));
    EXPECT_THAT(text, testing::HasSubstr("{\n      \"action\": \"Orders\",\n      \"chord\": \"\"\n    }"));
}

TEST(UserSettings, DefaultsWriteEveryActionAndShortcut) {
    const Prefs prefs;
    const std::string text = file::write(prefs).value();
    std::size_t entries = 0;
    for (std::size_t at = text.find("\"action\""); at != std::string::npos;
         at = text.find("\"action\"", at + 1))
        ++entries;
    EXPECT_EQ(entries, settings::actionCount);
    EXPECT_THAT(text, testing::HasSubstr("\"chord\": \"Cmd+Comma\""));

    const std::string list = file::shortcutList(prefs);
    EXPECT_THAT(list, testing::StartsWith(R"([{"command":"HELP","key":63236,"modifiers":0},)"));
    EXPECT_THAT(list, testing::HasSubstr(R"({"command":"SETTINGS","key":44,"modifiers":8})"));
}

TEST(UserSettings, UnboundActionsLeaveTheShortcutList) {
    Prefs prefs;
    prefs.bindings[settings::index(Action::Help)] = {};
    EXPECT_THAT(file::shortcutList(prefs), testing::StartsWith(R"([{"command":"CONG",)"));
}

TEST(UserSettings, ReadsPartialTexts) {
    const Prefs read = file::read(R"({"appearance":{"density":"2","mono_font":1},"extra":[],
        "hotkeys":[{"action":"NewChart","chord":"Cmd+K"},{"action":"Help","chord":""}]})")
                           .value();
    Prefs expected;
    expected.appearance.density = settings::Density::comfortable;
    expected.appearance.mono_font = settings::MonoFont::menlo;
    ASSERT_TRUE(expected.bind(Action::NewChart, {'k', mod::cmd}));
    expected.bindings[settings::index(Action::Help)] = {};
    EXPECT_EQ(read, expected);

    // A listed action may take a chord that another listed action gives up.
    EXPECT_TRUE(
        file::read(R"({"hotkeys":[{"action":"Help","chord":"F2"},{"action":"Congress","chord":"F1"}]})"));
    EXPECT_EQ(file::read("{}"), Prefs{});
}

TEST(UserSettings, RejectsTheWholeText) {
    const std::pair<std::string_view, Error> cases[] = {
        {R"({"version":2})", Error::UnsupportedVersion},
        {R"({"version":"1"})", Error::UnsupportedVersion},
        {R"({"version":1,"version":1})", Error::DuplicateField},
        {R"({"appearance":{"mode":"dark","mode":"light"}})", Error::DuplicateField},
        {R"({"appearance":{"mode":"sepia"}})", Error::InvalidEnumTag},
        {R"({"appearance":{"vibrancy":1}})", Error::UnexpectedToken},
        {R"({"appearance":{"font_scale":2}})", Error::InvalidFontScale},
        {R"({"panels":{"book_depth":30}})", Error::InvalidBookDepth},
        {R"({"hotkeys":[{"action":"Help"}]})", Error::MissingField},
        {R"({"hotkeys":[{"action":"Help","chord":"F1"},{"action":"Help","chord":"F2"}]})",
         Error::DuplicateAction},
        {R"({"hotkeys":[{"action":"Help","chord":"Cmd+Q"}]})", Error::ReservedShortcut},
        {R"({"hotkeys":[{"action":"Help","chord":"F9"},{"action":"Alerts","chord":"F9"}]})",
         Error::ShortcutCollision},
        {R"({"hotkeys":[{"action":"Help","chord":"Cmd++"}]})", Error::InvalidChord},
        {R"({"hotkeys":[{"action":"Nope","chord":""}]})", Error::InvalidEnumTag},
        {"[]", Error::UnexpectedToken},
        {"{", Error::UnexpectedEndOfInput},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(file::read(text), base::fail(error)) << text;
}

} // namespace
