#include "command/palette.hpp"

#include "command/palette_unicode.hpp"
#include "market/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace command::palette {
namespace {

using market::testing::FailsWith;
using market::testing::HoldsValue;
using std::string_view;
namespace unicode = palette_unicode;

Item runItem(std::string command) {
    return Item{.title = command, .subtitle = "", .keywords = "", .target = RunTarget{command}};
}

constexpr std::string_view actionTags[] = {"Help", "Congress", "Politicians"};
const RecentsVocabulary vocabulary{actionTags,
                                   [](string_view name) { return !name.empty() && name[0] != '.'; }};

TEST(Sections, HaveQueryWordsAndLabels) {
    EXPECT_EQ(query(Section::appearance), "");
    EXPECT_EQ(query(Section::hotkeys), "hotkeys");
    EXPECT_EQ(text(Section::hotkeys).label, "Shortcuts");
    EXPECT_EQ(text(Section::trading).label, "Market data");
    EXPECT_EQ(text(Section::agents).description, "Connect your assistant to the running app");
}

TEST(Recents, KeepsTenNewestWithDistinctTargets) {
    Recents recents;
    ASSERT_TRUE(recents.record(runItem("WL")));
    ASSERT_TRUE(recents.record(runItem("GC")));
    ASSERT_TRUE(recents.record(runItem("WL")));
    ASSERT_EQ(recents.items().size(), 2u);
    EXPECT_EQ(recents.items()[0].title, "WL");

    // Targets compare by kind and exact value.
    ASSERT_TRUE(recents.record(runItem("wl")));
    ASSERT_TRUE(recents.record(Item{.title = "Dark", .target = ThemeTarget{ThemeMode::dark}}));
    ASSERT_TRUE(recents.record(Item{.title = "Light", .target = ThemeTarget{ThemeMode::light}}));
    ASSERT_TRUE(recents.record(Item{.title = "LINK", .target = SecurityTarget{7}}));
    ASSERT_TRUE(recents.record(Item{.title = "LINK again", .target = SecurityTarget{7}}));
    EXPECT_EQ(recents.items().size(), 6u);
    EXPECT_EQ(recents.items()[0].title, "LINK again");

    for (int i = 0; i < 11; ++i) ASSERT_TRUE(recents.record(runItem("N" + std::to_string(i))));
    ASSERT_EQ(recents.items().size(), maxRecents);
    EXPECT_EQ(recents.items().front().title, "N10");
    EXPECT_EQ(recents.items().back().title, "N1");
}

TEST(TickerItem, CarriesTheSecurityItself) {
    const Registry registry;
    const std::size_t link = registry.find("LINKUSD").value();
    const auto item = tickerItem(registry, link, "watchlist");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "LINK");
    EXPECT_EQ(item->subtitle, "Chainlink / US Dollar");
    EXPECT_EQ(item->target, Target{SecurityTarget{link}});
    EXPECT_EQ(item->kind, Kind::ticker);
    EXPECT_FALSE(tickerItem(registry, registry.find("SPX").value(), ""));
    EXPECT_FALSE(tickerItem(registry, registry.count(), ""));
}

TEST(RecentsDocument, WritesAndReadsEveryTarget) {
    const Registry registry;
    const std::size_t link = registry.find("LINKUSD").value();
    Recents recents;
    const Item items[] = {
        Item{"GC", "US Treasury yield curve", "yield", RunTarget{"GC"}, Kind::command, ActionNumber{1}},
        Item{"Help", "Panels and data", "", ActionTarget{0}, Kind::action, ActionNumber{0}},
        Item{"Settings › Wallets", "Crypto wallets", "settings", SettingsTarget{Section::wallets},
             Kind::settings},
        Item{"Desk", "Saved layout", "layout", LayoutTarget{"Desk"}, Kind::layout},
        Item{"Light", "Appearance", "theme", ThemeTarget{ThemeMode::light}, Kind::theme},
        Item{"LINK", "Chainlink / US Dollar", "", SecurityTarget{link}, Kind::ticker},
    };
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) ASSERT_TRUE(recents.record(*it));

    const std::string document = writeRecents(recents, vocabulary, registry);
    EXPECT_THAT(document, ::testing::StartsWith(
                              R"([{"kind":"command","title":"GC","subtitle":"US Treasury yield )"
                              R"(curve","keywords":"yield","hotkey":"Congress","target":{"run":"GC"}},)"));
    EXPECT_THAT(document, ::testing::EndsWith(R"("hotkey":null,"target":{"security":"LINKUSD"}}])"));
    EXPECT_EQ(readRecents(document, vocabulary, registry).items(), recents.items());
}

TEST(RecentsDocument, IgnoresADocumentOfAnotherShape) {
    const string_view documents[] = {
        "",
        "{}",
        "[1]",
        R"([{"kind":"command","title":"GC","subtitle":"","keywords":"","target":{"run":"GC"}}])", // no hotkey
        R"([{"kind":"cmd","title":"GC","subtitle":"","keywords":"","hotkey":null,"target":{"run":"GC"}}])",
        R"([{"kind":"command","title":"GC","subtitle":"","keywords":"","hotkey":"Nope","target":{"run":"GC"}}])",
        R"([{"kind":"command","title":"GC","subtitle":"","keywords":"","hotkey":null,"target":{"run":"GC","theme":"dark"}}])",
        R"([{"kind":"theme","title":"Dark","subtitle":"","keywords":"","hotkey":null,"target":{"theme":"grey"}}])",
        R"([{"kind":"command","title":"GC","subtitle":"","keywords":"","hotkey":null,"target":{"run":1}}])",
    };
    const Registry registry;
    for (const string_view document : documents)
        EXPECT_TRUE(readRecents(document, vocabulary, registry).items().empty()) << document;
}

TEST(RecentsDocument, SkipsUnusableElementsAndKeepsOrder) {
    const auto element = [](string_view title, string_view target) {
        return R"({"kind":"command","title":")" + std::string{title} +
               R"(","subtitle":"","keywords":"","hotkey":null,"extra":1,"target":)" + std::string{target} +
               "}";
    };
    std::string document = "[" + element("A", R"({"run":"A"})") + "," +
                           element(std::string(maxRecentTextBytes + 1, 't'), R"({"run":"long"})") + "," +
                           element("zero", R"({"run":"a\u0000b"})") + "," +
                           element("layout", R"({"layout":".hidden"})") + "," +
                           element("gone", R"({"security":"NOSUCH"})") + "," + element("B", R"({"run":"B"})");
    for (int i = 0; i < 10; ++i)
        document += "," + element("late", R"({"run":"late)" + std::to_string(i) + R"("})");
    document += "]";

    const Registry registry;
    const Recents recents = readRecents(document, vocabulary, registry);
    // Only the first ten elements count, five of which are unusable.
    ASSERT_EQ(recents.items().size(), 6u);
    EXPECT_EQ(recents.items()[0].title, "A");
    EXPECT_EQ(recents.items()[1].title, "B");
    EXPECT_EQ(recents.items()[5].target, Target{RunTarget{"late3"}});
}

TEST(Rows, WriteTheNativeRows) {
    const Row rows[] = {
        {"WL", "Watchlist", "WL", Kind::command, "F5", 17, true},
        {"LINK", "Chainlink / US Dollar", "LINK Curncy", Kind::ticker, std::nullopt, 18, false},
    };
    EXPECT_EQ(
        writeRows(rows),
        R"([{"label":"WL","detail":"Watchlist","command":"WL","kind":"command","hotkey":"F5","target_id":"17",)"
        R"("recent":true},{"label":"LINK","detail":"Chainlink / US Dollar","command":"LINK Curncy",)"
        R"("kind":"ticker","hotkey":null,"target_id":"18","recent":false}])");
}

TEST(Fuzzy, ScoresOrderedMatches) {
    const struct {
        string_view query;
        string_view candidate;
        Match match;
    } cases[] = {
        {"gc", "GC", {76, true}}, // 1 + 8, then 1 + 6, then 60 for the whole prefix
        {"wl", "WL", {76, true}},
        {"l", "WL", {0, true}},         // 1, less 1 for the late start
        {"ab", "a-b", {17, true}},      // 9, then 1 + 8 after the hyphen, less 1 for the gap
        {"pb", "PortBook", {15, true}}, // a case change starts a word
        {"1", "a1", {8, true}},         // so does a digit after a letter
        {"z", "aaaaaaaaaaz", {-7, true}},
        {"wat", "Watchlist", {53, true}}, // 9 + 7 + 7 and 30 for a prefix
        {"", "anything", {0, true}},
        {"x", "", {0, false}},
        {"abc", "ab", {0, false}},
        {"ba", "ab", {0, false}},
        {"é", "Éclair", {39, true}},
        {"\u0130", "\u0130", {0, false}}, // the query side becomes i and a combining dot
    };
    for (const auto& [query, candidate, match] : cases)
        EXPECT_THAT(fuzzy(query, candidate), HoldsValue(match)) << query << " in " << candidate;
    EXPECT_THAT(fuzzy("\xff", "a"), FailsWith(Error::InvalidUtf8));
    EXPECT_THAT(fuzzy("a", "\xc3"), FailsWith(Error::InvalidUtf8));
}

TEST(ScalarList, LowersToFullForms) {
    EXPECT_THAT(scalarList("\u0130x", Lowered::yes), HoldsValue(std::u32string{U'i', 0x307, U'x'}));
    EXPECT_THAT(scalarList("ÀΣ\u0100\u0101", Lowered::yes),
                HoldsValue(std::u32string{0xE0, 0x3C3, 0x101, 0x101}));
    EXPECT_THAT(scalarList("ÀB", Lowered::no), HoldsValue(std::u32string{0xC0, U'B'}));
    EXPECT_THAT(scalarList("\xed\xa0\x80", Lowered::no), FailsWith(Error::InvalidUtf8));
}

TEST(PaletteUnicode, ClassesAsOfVersion13) {
    EXPECT_EQ(unicode::lower(U'A'), U'a');
    EXPECT_EQ(unicode::lower(0x100), 0x101u); // alternating pairs
    EXPECT_EQ(unicode::lower(0x101), 0x101u);
    EXPECT_EQ(unicode::lower(0x1E9E), 0xDFu); // capital sharp s
    EXPECT_EQ(unicode::lower(U'1'), U'1');
    EXPECT_TRUE(unicode::isAlphanumeric(0x663)); // Arabic-Indic digit three
    EXPECT_FALSE(unicode::isAlphanumeric(U'-'));
    EXPECT_TRUE(unicode::isAlphanumeric(0x1FBF9)); // a digit new in 13.0
    EXPECT_FALSE(unicode::isAlphanumeric(0x870));  // a letter new in 14.0
    EXPECT_TRUE(unicode::isUppercase(U'Ω'));
    EXPECT_TRUE(unicode::isLowercase(U'ß'));
    EXPECT_FALSE(unicode::isLowercase(U'A'));
}

TEST(PaletteUnicode, TrimsWhiteSpace) {
    const std::pair<string_view, string_view> cases[] = {
        {"  a b  ", "a b"}, {"\u3000\u00A0x\u2029\t", "x"}, {"   ", ""},
        {"", ""},           {" \xff ", " \xff "}, // not UTF-8: unchanged
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(unicode::trim(text), trimmed) << text;
}

} // namespace
} // namespace command::palette
