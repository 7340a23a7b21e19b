// The palette's rows for typed queries, the recents first, and running the chosen row.
#include "app/app_fixture.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/window/palette_session.hpp"
#include "boundary/qiv.h"

#include "json/value.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using app_test::RunningApp;
namespace palette = app::palette_session;

struct Row {
    std::string label, command, kind, targetId;
    bool recent = false;
};

class Palette : public RunningApp {
protected:
    std::vector<Row> rows(std::string_view query) {
        const char* text = qiv_palette_items(query.data(), query.size());
        EXPECT_NE(text, nullptr) << query;
        if (!text) return {};
        EXPECT_EQ(qiv_palette_size(), std::string_view{text}.size());
        base::Result<json::Value> parsed = json::parse(text);
        EXPECT_TRUE(parsed);
        std::vector<Row> out;
        for (const json::Value& row : *parsed->asArray()) {
            out.push_back({*row.find("label")->asString(), *row.find("command")->asString(),
                           *row.find("kind")->asString(), *row.find("target_id")->asString(),
                           *row.find("recent")->asBool()});
        }
        return out;
    }
    static std::uint64_t id(const Row& row) { return std::stoull(row.targetId); }
    static const Row* find(const std::vector<Row>& rows, std::string_view label) {
        for (const Row& row : rows)
            if (row.label == label) return &row;
        return nullptr;
    }
};

TEST_F(Palette, AnEmptyQueryListsEveryItemWithConsecutiveTargetIds) {
    const std::vector<Row> all = rows("");
    // 71 commands, 11 new panels, 6 fixed items, 8 shortcut actions, 6 grid presets, 7 settings
    // sections and 2 themes, then the stored layouts and the watchlist's tickers.
    EXPECT_GE(all.size(), 111u);
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_EQ(id(all[i]), id(all[0]) + i);
    EXPECT_EQ(all[0].label, "THEME COMPACT");
    EXPECT_TRUE(find(all, "Settings \u203A Shortcuts"));
    EXPECT_TRUE(std::ranges::none_of(all, &Row::recent));
    // A second list never reuses an id.
    EXPECT_EQ(id(rows("")[0]), id(all.back()) + 1);
}

TEST_F(Palette, RanksTypedWordsAndKeepsAtMostSixtyRows) {
    EXPECT_EQ(rows("wl")[0].label, "WL");
    EXPECT_TRUE(find(rows("grid"), "Grid preset 2H"));
    EXPECT_LE(rows("a").size(), palette::maxRows);
    EXPECT_LE(rows("e").size(), palette::maxRows);
}

TEST_F(Palette, RefusesOverlongQueriesAndKeepsTheSession) {
    const std::vector<Row> kept = rows("wl");
    const std::string longQuery(palette::maxQueryBytes + 1, 'a');
    EXPECT_EQ(qiv_palette_items(longQuery.data(), longQuery.size()), nullptr);
    qiv_palette_execute(id(kept[0]));
    EXPECT_FALSE(app->status.isError) << app->status.text;
}

TEST_F(Palette, RunsARowOnceAndOffersItFirstAfterwards) {
    const std::vector<Row> listed = rows("sidebar right");
    ASSERT_EQ(listed[0].label, "SIDEBAR RIGHT");
    qiv_palette_execute(id(listed[0]));
    EXPECT_TRUE(app->view.sidebarRight);
    EXPECT_THAT(recording_kesto::prefs()[std::string{palette::recentsKey}],
                testing::HasSubstr("SIDEBAR RIGHT"));

    qiv_palette_execute(id(listed[0]));
    EXPECT_EQ(app->status.text, "StalePaletteTarget");

    const std::vector<Row> again = rows("");
    EXPECT_EQ(again[0].label, "SIDEBAR RIGHT");
    EXPECT_TRUE(again[0].recent);
    EXPECT_EQ(std::ranges::count(again, std::string{"SIDEBAR RIGHT"}, &Row::label), 1);
}

TEST_F(Palette, ARowGoesStaleWhenTheWorkspaceOrItsFocusChanges) {
    const std::vector<Row> listed = rows("wl");
    ASSERT_TRUE(app::pane_actions::addDockedPane(*app, workspace::PaneKind::news, "BTCUSD",
                                                 workspace::DockZone::right));
    qiv_palette_execute(id(listed[0]));
    EXPECT_EQ(app->status.text, "StalePaletteTarget");
    EXPECT_TRUE(recording_kesto::prefs()[std::string{palette::recentsKey}].empty());
}

TEST_F(Palette, ASecurityNamedLikeACommandWordOpensThatSecurity) {
    const std::vector<Row> listed = rows("chainlink");
    const auto ticker = std::ranges::find(listed, std::string{"ticker"}, &Row::kind);
    ASSERT_NE(ticker, listed.end());
    EXPECT_EQ(ticker->label, "LINK");
    EXPECT_EQ(ticker->command, "LINK Curncy");
    qiv_palette_execute(id(*ticker));
    EXPECT_FALSE(app->status.isError) << app->status.text;
    EXPECT_EQ(ws().focusedPane()->symbol, "LINKUSD");
}

TEST_F(Palette, ASettingsRowOpensTheWindowAtItsSection) {
    // The typed command and the section's own item open the same section: one row stays.
    const std::vector<Row> listed = rows("settings shortcuts");
    EXPECT_EQ(std::ranges::count(listed, std::string{"SETTINGS Shortcuts"}, &Row::command), 1);
    const auto section = std::ranges::find(listed, std::string{"SETTINGS Shortcuts"}, &Row::command);
    ASSERT_NE(section, listed.end());
    qiv_palette_execute(id(*section));
    EXPECT_TRUE(app->settingsWindow.open);
    EXPECT_EQ(app->panes.settingsPane.query, "hotkeys");
}

} // namespace
