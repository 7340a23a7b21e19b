// The keyboard's pure rules: the shortcut list's reader, key names and chord texts, key codes of
// key events, the palette's rows, sections and key caps, the suggestion rows and the history.
#include "boundary/kesto.h"
#include "platform/kesto/command_bar.hpp"
#include "platform/kesto/command_history.hpp"
#include "platform/kesto/keyboard.hpp"
#include "platform/kesto/palette_window.hpp"
#include "platform/kesto/preferences.hpp"

#include <QKeyEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kesto;
using namespace kesto::keyboard;

std::string Bindings(int count) {
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) json += ",";
        json += R"({"command":"LAYOUT )" + std::to_string(i) + R"(","key":)" +
                std::to_string(0xF704 + i % 24) + R"(,"modifiers":)" + std::to_string(i / 24) + "}";
    }
    return json + "]";
}

TEST(ShortcutList, ReadsValidLists) {
    const auto list = ParseShortcutList(R"([{"command":"PALETTE","key":112,"modifiers":9},
        {"command":"FIB","key":102.0,"modifiers":4},{"command":"ESC","key":63232,"modifiers":0}])");
    ASSERT_TRUE(list);
    EXPECT_THAT(*list, testing::ElementsAre(Binding{"PALETTE", u'p', command | shift},
                                            Binding{"FIB", u'f', option}, Binding{"ESC", key::up, 0}));
    EXPECT_THAT(ParseShortcutList("[]"), testing::Optional(testing::IsEmpty()));
    EXPECT_TRUE(ParseShortcutList(Bindings(128)));
}

TEST(ShortcutList, RefusesTheWholeListForOneBadElement) {
    const std::string cases[] = {
        Bindings(129),
        R"({"command":"X","key":120,"modifiers":0})",
        R"([{"command":"QUIT","key":113,"modifiers":8}])",  // Cmd+Q stays with the system
        R"([{"command":"SAVE","key":115,"modifiers":9}])",  // Cmd+Shift+S
        R"([{"command":"FULL","key":102,"modifiers":10}])", // Cmd+Ctrl+F
        R"([{"command":"BUY","key":65,"modifiers":1}])",    // upper-case key
        R"([{"command":"A","key":97,"modifiers":0},{"command":"B","key":97,"modifiers":0}])",
        R"([{"command":"","key":97,"modifiers":0}])",
        R"([{"command":"A\tB","key":97,"modifiers":0}])",
        R"([{"command":"A","key":97.5,"modifiers":0}])",
        R"([{"command":"A","key":97,"modifiers":16}])",
        R"([{"command":"A","key":"97","modifiers":0}])",
        R"([{"command":"A","key":8,"modifiers":0}])",     // not a key of any group
        R"([{"command":"A","key":63274,"modifiers":0}])", // 0xF72A lies between Home and End
        "[{\"command\":\"" + std::string(257, 'A') + "\",\"key\":97,\"modifiers\":0}]",
        R"([{"command":"A","key":97,"modifiers":0},7])",
        "[{",
    };
    for (const std::string& json : cases) EXPECT_FALSE(ParseShortcutList(json)) << json;
}

TEST(ShortcutList, KeepsThePreviousListWhenOneIsRefused) {
    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"NEWS","key":110,"modifiers":8}])"), 1);
    EXPECT_EQ(kesto_set_shortcuts(R"([{"command":"QUIT","key":113,"modifiers":8}])"), 0);
    EXPECT_EQ(kesto_set_shortcuts(nullptr), 0);
    ASSERT_TRUE(ShortcutBindings());
    EXPECT_THAT(*ShortcutBindings(), testing::ElementsAre(Binding{"NEWS", u'n', command}));
}

TEST(ShortcutKeys, NamesKeysAndWritesChords) {
    const std::pair<char16_t, const char*> names[] = {
        {u'k', "K"},
        {u'1', "1"},
        {key::enter, "Enter"},
        {key::escape, "Escape"},
        {key::space, "Space"},
        {key::backspace, "Backspace"},
        {key::forwardDelete, "Delete"},
        {key::left, "ArrowLeft"},
        {key::pageDown, "PageDown"},
        {u',', "Comma"},
        {u'+', "Plus"},
        {u'-', "Minus"},
        {0xF708, "F5"},
        {key::f24, "F24"},
        {u'[', "["},
    };
    for (const auto& [code, name] : names)
        EXPECT_THAT(ShortcutKeyName(code), testing::Optional(std::string{name}));
    EXPECT_EQ(ShortcutKeyName(u'\x01'), std::nullopt);
    EXPECT_EQ(ShortcutKeyName(0x00E9), std::nullopt);
    EXPECT_EQ(ChordText(shift | option, "K"), "Alt+Shift+K");
    EXPECT_EQ(ChordText(shift | control | option | command, "P"), "Ctrl+Cmd+Alt+Shift+P");
    EXPECT_EQ(KeysToPress(u'p', command | shift), "Ctrl+Shift+P");
    EXPECT_EQ(KeysToPress(u'f', command | control), "Super+Ctrl+F");
    EXPECT_EQ(KeysToPress(u',', command), "Ctrl+,");
    EXPECT_EQ(KeysToPress(key::up, option), "Alt+ArrowUp");
}

TEST(ShortcutKeys, ReadsTheKeysOwnCharacterAndTheModifiersHeld) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        char16_t code;
        unsigned held;
    };
    const Case cases[] = {
        {Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"), u'1', shift},
        {Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"), u'b', shift},
        {Qt::Key_K, Qt::ControlModifier, QStringLiteral("\x0b"), u'k', command},
        {Qt::Key_F, Qt::MetaModifier | Qt::ControlModifier, {}, u'f', command | control},
        {Qt::Key_T, Qt::AltModifier, QStringLiteral("t"), u't', option},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, key::tab, shift},
        {Qt::Key_F5, Qt::NoModifier, {}, 0xF708, 0},
        {Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"), u'+', 0},
        {Qt::Key_Question, Qt::ShiftModifier | Qt::ControlModifier, {}, u'/', shift | command},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.text);
        const KeyPress read = ReadKey(event);
        EXPECT_EQ(read.code, c.code) << c.qtKey;
        EXPECT_EQ(read.modifiers, c.held) << c.qtKey;
    }
}

TEST(PaletteRows, SkipsRowsThatBreakARule) {
    const auto rows = palette::ReadPaletteRows(R"([
        {"label":"Chart","command":"GP","target_id":"7","kind":"panel","hotkey":"Cmd+G","recent":true},
        {"label":"Zero","command":"X","target_id":"0"},
        {"label":"Long","command":"X","target_id":"123456789012345678901"},
        {"label":"Signed","command":"X","target_id":"+5"},
        {"label":"Over","command":"X","target_id":"18446744073709551616"},
        {"label":"Number","command":"X","target_id":5},
        {"label":"","command":"X","target_id":"5"},
        {"label":"No command","target_id":"5"},
        "text",
        {"label":"Max","command":"M","target_id":"18446744073709551615","detail":3,"recent":1}])");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0], (palette::PaletteRow{.label = "Chart",
                                               .command = "GP",
                                               .targetId = 7,
                                               .detail = "",
                                               .kind = "panel",
                                               .hotkey = "Cmd+G",
                                               .recent = true}));
    EXPECT_EQ((*rows)[1].targetId, 18446744073709551615u);
    EXPECT_EQ((*rows)[1].kindOrCommand(), "command");
    EXPECT_TRUE((*rows)[1].recent);
    EXPECT_EQ(palette::ReadPaletteRows(R"({"rows":[]})"), std::nullopt);
}

TEST(PaletteRows, PutsSectionsOnlyAfterLeadingRecents) {
    const auto row = [](bool recent) {
        return palette::PaletteRow{.label = "x", .command = "x", .targetId = 1, .recent = recent};
    };
    const std::vector<palette::PaletteRow> recentFirst{row(true), row(true), row(false), row(false),
                                                       row(true)};
    EXPECT_EQ(palette::SectionForRow(recentFirst, 0), "Recent");
    EXPECT_EQ(palette::SectionForRow(recentFirst, 1), "");
    EXPECT_EQ(palette::SectionForRow(recentFirst, 2), "All");
    EXPECT_EQ(palette::SectionForRow(recentFirst, 3), "");
    EXPECT_EQ(palette::SectionForRow(recentFirst, 4), "");
    const std::vector<palette::PaletteRow> recentLater{row(false), row(true), row(false)};
    for (std::size_t i = 0; i < recentLater.size(); ++i)
        EXPECT_EQ(palette::SectionForRow(recentLater, i), "") << i;
}

TEST(PaletteRows, ShowsTheKeysToPressAsCaps) {
    const std::pair<QString, std::vector<QString>> cases[] = {
        {"Cmd+Shift+P", {"Ctrl", "Shift", "P"}},
        {"Shift+Cmd+P", {"Ctrl", "Shift", "P"}},
        {"Alt+ArrowUp", {"Alt", "↑"}},
        {"Escape", {"Esc"}},
        {"Ctrl+Cmd+Alt+Shift+PageDown", {"Super", "Ctrl", "Alt", "Shift", "PgDn"}},
        {"Cmd+", {"Ctrl"}},
        {"", {}},
    };
    for (const auto& [hotkey, caps] : cases)
        EXPECT_EQ(palette::PaletteKeyTokens(hotkey), caps) << hotkey.toStdString();
}

TEST(SuggestionRowsTest, KeepsTheFirstOfEachCommandAndAtMostSixty) {
    const auto rows = command_bar::ReadSuggestionRows(R"([
        {"label":"AAPL","command":"AAPL US Equity","key":"AAPL US","name":"Apple","asset_class":"Equity"},
        {"label":"dup","command":"aapl us equity"},
        {"label":"","command":"X"},
        {"label":"No command"},
        {"label":"Plain","command":"SPX Index","detail":"S&P"}])");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].listed());
    EXPECT_FALSE(rows[1].listed());
    EXPECT_EQ(rows[1].detail, "S&P");

    std::string many = "[";
    for (int i = 0; i < 70; ++i)
        many += std::string(i ? "," : "") + R"({"label":"R","command":"C)" + std::to_string(i) + "\"}";
    EXPECT_EQ(command_bar::ReadSuggestionRows(many + "]").size(), 60u);
    EXPECT_TRUE(command_bar::ReadSuggestionRows(R"({"label":"x"})").empty());
    EXPECT_TRUE(command_bar::ReadSuggestionRows("").empty());
}

class CommandHistoryTest : public testing::Test {
protected:
    void SetUp() override { preferences::Preferences().set("commandHistory", json::Value{json::Array{}}); }
};

TEST_F(CommandHistoryTest, KeepsTrimmedCommandsNewestFirstOnceEach) {
    kesto_history_record("  AAPL US Equity GP \n");
    kesto_history_record("SPX Index");
    kesto_history_record("aapl us equity gp");
    EXPECT_THAT(command_history::CommandHistory(), testing::ElementsAre("aapl us equity gp", "SPX Index"));
}

TEST_F(CommandHistoryTest, SkipsTextsThatBreakARuleOrLookLikeSecrets) {
    const std::string cases[] = {
        "", "   ", std::string(257, 'A'), "A\tB", "LOGIN password=x", "X mytokens", "API_KEY 1", "\xff\xfe"};
    for (const std::string& text : cases) kesto_history_record(text.c_str());
    kesto_history_record(nullptr);
    EXPECT_TRUE(command_history::CommandHistory().empty());
    kesto_history_record(std::string(256, 'A').c_str());
    EXPECT_EQ(command_history::CommandHistory().size(), 1u);
}

TEST_F(CommandHistoryTest, DropsTheOldestBeyondAHundred) {
    for (int i = 0; i <= 100; ++i) kesto_history_record(("CMD " + std::to_string(i)).c_str());
    const auto history = command_history::CommandHistory();
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front(), "CMD 100");
    EXPECT_EQ(history.back(), "CMD 1");
}

TEST_F(CommandHistoryTest, ReadsADamagedValueAsTheCleanList) {
    json::Array stored{json::Value{"A"}, json::Value{3}, json::Value{""}, json::Value{std::string(300, 'x')},
                       json::Value{"B"}};
    preferences::Preferences().set("commandHistory", json::Value{std::move(stored)});
    EXPECT_THAT(command_history::CommandHistory(), testing::ElementsAre("A", "B"));
    preferences::Preferences().set("commandHistory", json::Value{"not a list"});
    EXPECT_TRUE(command_history::CommandHistory().empty());
}

} // namespace
