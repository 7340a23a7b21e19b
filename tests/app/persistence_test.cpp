#include "app/app_fixture.hpp"
#include "app/shell/persistence.hpp"
#include "settings/user_settings.hpp"

#include <gmock/gmock.h>

namespace {

using app_test::AppTest;
using recording_kesto::Kind;
using settings::Action;

TEST_F(AppTest, UserSettingsAndViewStateSurviveARestart) {
    ASSERT_TRUE(start());
    app->prefs.appearance.density = settings::Density::comfortable;
    app->prefs.appearance.font_scale = 1.3;
    app->prefs.panels.book_depth = 50;
    ASSERT_TRUE(app->prefs.bind(Action::Help, {'k', settings::modifier::cmd}));
    app->prefs.bindings[settings::index(Action::Orders)] = {};
    app->ui.palette = ui::theme::lightPalette;
    app->view = {.marketDataNetwork = app::DataNetwork::testnet,
                 .watchlistVisible = false,
                 .interval = settings::Timeframe::h4,
                 .sidebarVisible = false,
                 .sidebarRight = true,
                 .range = 6,
                 .selected = 9};
    const settings::Prefs saved = [&] {
        app::persistence::savePreferences(*app);
        return app->prefs;
    }();
    EXPECT_EQ(saved.appearance.mode, settings::ThemeMode::light);
    EXPECT_EQ(saved.appearance.sidebar_side, settings::SidebarSide::right);
    EXPECT_THAT(recording_kesto::prefs()["workspace"],
                testing::StartsWith(R"({"version":1,"market_data_network":"testnet","selected":9,"range":6,)"
                                    R"("interval":"h4","sidebar_visible":false,"sidebar_right":true,)"));

    fresh();
    ASSERT_TRUE(start());
    EXPECT_EQ(app->prefs, saved);
    EXPECT_EQ(app->view.marketDataNetwork, app::DataNetwork::testnet);
    EXPECT_EQ(app->view.interval, settings::Timeframe::h4);
    EXPECT_EQ(app->view.range, 6);
    EXPECT_EQ(app->view.selected, 9u);
    EXPECT_TRUE(app->view.sidebarRight);
    EXPECT_FALSE(app->ui.palette.dark);
    EXPECT_DOUBLE_EQ(app->ui.verticalScale, 1.2);
    // Security 9 has no venue contract, so its chart cannot be fetched online.
    EXPECT_EQ(app->status.text, "NoVenueContract");
    const std::string list = settings::user_settings::shortcutList(app->prefs);
    EXPECT_THAT(list, testing::StartsWith(R"([{"command":"HELP","key":107,"modifiers":8},)"));
    EXPECT_THAT(list, testing::Not(testing::HasSubstr("\"ORD\"")));
}

TEST_F(AppTest, InvalidSettingsAreNeitherSavedNorApplied) {
    ASSERT_TRUE(start());
    recording_kesto::reset();
    app->prefs.appearance.font_scale = 2;
    app::persistence::saveUserPreferences(*app);
    EXPECT_EQ(app::persistence::applyUserPreferences(*app), base::fail(base::Error::InvalidFontScale));
    EXPECT_TRUE(recording_kesto::calls().empty());
}

TEST_F(AppTest, APreferencesFileThatCannotBeWrittenIsReported) {
    ASSERT_TRUE(start());
    recording_kesto::answers().prefsFlushed = false;
    app::persistence::savePreferences(*app);
    EXPECT_EQ(app->status.text, "Could not save settings");
    EXPECT_TRUE(app->status.isError);

    recording_kesto::answers().prefsFlushed = true;
    app->status.clear();
    app::persistence::savePreferences(*app);
    EXPECT_FALSE(app->status.isError);
}

} // namespace
