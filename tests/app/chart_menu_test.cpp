#include "app/app_fixture.hpp"
#include "app/charts/chart_pane.hpp"
#include "chart/chart_menu.hpp"

#include "ui/draw.hpp"
#include "json/value.hpp"

#include <gmock/gmock.h>

namespace {

using action_range::ChartFlowMenu;
using action_range::ChartMenu;
using app_test::AppTest;
using chart::chart_menu::FollowUp;
using market::securities::SecurityClass;
namespace menu = chart::chart_menu;

const json::Array& topLevel(const json::Value& tree) { return *tree.asArray(); }

// The "checked" flags of a submenu's leaves, by label.
std::vector<std::string> checkedIn(const json::Value& tree, std::string_view submenu) {
    std::vector<std::string> out;
    for (const json::Value& node : topLevel(tree)) {
        const json::Value* label = node.find("label");
        if (!label || *label->asString() != submenu) continue;
        for (const json::Value& child : *node.find("children")->asArray())
            if (const json::Value* checked = child.find("checked"); checked && *checked->asBool())
                out.push_back(*child.find("label")->asString());
    }
    return out;
}

TEST(ChartMenu, CongressItemsOnlyForEquitiesAndEtfs) {
    const chart::chart::State state;
    for (const auto& [securityClass, items] :
         {std::pair{SecurityClass::crypto, 10u}, std::pair{SecurityClass::index, 10u},
          std::pair{SecurityClass::etf, 12u}, std::pair{SecurityClass::equity, 12u}}) {
        const json::Value tree = *json::parse(menu::json(state, securityClass));
        EXPECT_EQ(topLevel(tree).size(), items);
    }
}

TEST(ChartMenu, ChoicesMoveTheMarksAndChangeTheFingerprint) {
    chart::chart::State state;
    const market::securities::Symbol& spy = market::securities::BuiltinSecurities.front();
    const std::string before = menu::json(state, SecurityClass::etf);
    EXPECT_THAT(checkedIn(*json::parse(before), "Chart Type"), testing::ElementsAre("Candles"));
    EXPECT_THAT(checkedIn(*json::parse(before), "Indicators"), testing::ElementsAre("SMA 20", "SMA 50"));

    EXPECT_TRUE(menu::action(state, spy, action_range::id(ChartMenu::chartTypes) + 1).handled);
    EXPECT_TRUE(menu::action(state, spy, action_range::id(ChartMenu::removeStudies)).handled);
    EXPECT_TRUE(menu::action(state, spy, action_range::id(ChartMenu::tools)).handled);
    const std::string after = menu::json(state, SecurityClass::etf);
    EXPECT_THAT(checkedIn(*json::parse(after), "Chart Type"), testing::ElementsAre("Bars"));
    EXPECT_THAT(checkedIn(*json::parse(after), "Indicators"), testing::IsEmpty());
    EXPECT_THAT(checkedIn(*json::parse(after), "Draw"), testing::ElementsAre("Trendline"));
    EXPECT_NE(menu::fingerprint(7, "SPY", before), menu::fingerprint(7, "SPY", after));
    EXPECT_NE(menu::fingerprint(7, "SPY", after), menu::fingerprint(7, "QQQ", after));
}

TEST(ChartMenu, ItemsForTheCommandExecutor) {
    chart::chart::State state;
    const auto& builtins = market::securities::BuiltinSecurities;
    const market::securities::Symbol& btc =
        *std::ranges::find(builtins, std::string_view{"BTCUSD"}, &market::securities::Symbol::key);
    ASSERT_EQ(btc.securityClass, SecurityClass::crypto);

    const menu::ChartMenuResult watch = menu::action(state, btc, action_range::id(ChartMenu::addToWatchlist));
    EXPECT_EQ(watch.followUp, FollowUp::runText);
    EXPECT_EQ(watch.text, "WATCH ADD BTCUSD");
    EXPECT_EQ(menu::action(state, btc, action_range::id(ChartMenu::customizeStudies)).followUp,
              FollowUp::studiesPrompt);
    EXPECT_EQ(menu::action(state, btc, action_range::id(ChartFlowMenu::recentFlow)).followUp,
              FollowUp::focusRecentFlow);

    const bool congress = state.showCongress;
    EXPECT_EQ(menu::action(state, btc, action_range::id(ChartMenu::congressMarkers)).error,
              base::Error::CongressUnavailable);
    EXPECT_EQ(state.showCongress, congress);
    EXPECT_EQ(menu::action(state, btc, action_range::id(ChartMenu::whoTraded)).error,
              base::Error::CongressUnavailable);
    EXPECT_FALSE(menu::action(state, btc, 2401).handled);
}

TEST_F(AppTest, FingerprintNamesOnlyAChartPanesMenu) {
    ASSERT_TRUE(start({.offline = true}));
    const workspace::Pane* pane = app->panes.workspace->focusedPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(app::chart_pane::bind(*app, *pane), nullptr);
    const std::int32_t owner = ui::draw::paneAction(pane->id, menu::ownerIndex);
    EXPECT_NE(app::chart_pane::menuFingerprint(*app, owner), 0u);
    EXPECT_EQ(app::chart_pane::menuFingerprint(*app, owner + 1), 0u);
    EXPECT_EQ(app::chart_pane::menuFingerprint(*app, ui::draw::paneAction(pane->id + 999, menu::ownerIndex)),
              0u);
    EXPECT_NE(app::chart_pane::menuJson(*app), nullptr);
}

} // namespace
