// The action dispatcher: the steps around every action, its routes by range, and recorded
// shortcut chords.
#include "app/app_fixture.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/persistence.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/qiv.h"
#include "settings/help_draw.hpp"
#include "ui/draw.hpp"
#include "workspace/layout_list.hpp"
#include "workspace/sidebar_draw.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using app_test::RunningApp;
using base::Error;
using recording_kesto::Kind;
using workspace::DockZone;
using workspace::PaneKind;
using workspace_test::shape;
namespace pane_actions = app::pane_actions;

class Actions : public RunningApp {
protected:
    void SetUp() override {
        RunningApp::SetUp();
        mark();
    }

    const workspace::Pane& focused() { return *ws().focusedPane(); }
    void mark() { first = recording_kesto::calls().size(); }
    std::size_t count(Kind kind) const {
        std::size_t n = 0;
        const auto& all = recording_kesto::calls();
        for (std::size_t i = first; i < all.size(); ++i) n += all[i].kind == kind;
        return n;
    }
    std::size_t everything() const { return recording_kesto::calls().size() - first; }
    // A native control of this frame.
    void declare(ui::SurfaceId surface, ui::ActionId action) {
        ui::FrameControl control;
        control.surface = surface;
        control.action = action;
        app->ui.controls.push_back(control);
    }

    std::size_t first = 0;
};

// Stored shortcuts, menus and the agent's action numbers name controls by these numbers.
TEST(ActionIds, NamedControlsKeepTheirNumbers) {
    using namespace action_range;
    using app::actions::Chrome;
    using app::actions::Trade;
    using settings::help_ui::Control;
    const std::pair<std::int32_t, std::int32_t> ids[] = {
        {id(ChartView::refresh), 100},
        {id(ChartView::firstChartType), 110},
        {id(ChartView::lastChartType), 113},
        {id(ChartView::reset), 120},
        {id(ChartView::zoomIn), 121},
        {id(ChartView::zoomOut), 122},
        {id(ChartView::firstStudy), 200},
        {id(ChartView::lastStudy), 204},
        {id(ChartView::logScale), 205},
        {id(ChartView::volume), 206},
        {id(ChartView::studies), 207},
        {id(ChartMenu::resetView), 2400},
        {id(ChartMenu::chartTypes), 2410},
        {id(ChartMenu::studies), 2420},
        {id(ChartMenu::removeStudies), 2427},
        {id(ChartMenu::customizeStudies), 2428},
        {id(ChartMenu::tools), 2430},
        {id(ChartMenu::removeDrawings), 2434},
        {id(ChartMenu::logScale), 2440},
        {id(ChartMenu::magnet), 2441},
        {id(ChartMenu::volume), 2442},
        {id(ChartMenu::addToWatchlist), 2450},
        {id(ChartMenu::congressMarkers), 2451},
        {id(ChartMenu::whoTraded), 2452},
        {id(ChartFlowMenu::heatmap), 2050},
        {id(ChartFlowMenu::profile), 2052},
        {id(ChartFlowMenu::delta), 2053},
        {id(ChartFlowMenu::recentFlow), 2054},
        {id(ChartFlowMenu::footprint), 2055},
        {id(MonitorPanel::refresh), 700},
        {id(MonitorPanel::filterPrompt), 703},
        {id(MonitorPanel::clearFilter), 704},
        {id(MonitorPanel::filterField), 710},
        {id(MonitorPanel::monthAgo), 714},
        {id(MonitorPanel::yearAgo), 715},
        {id(MonitorPanel::toggleGlobal), 717},
        {id(MonitorPanel::newsSource), 718},
        {id(MonitorPanel::firstHeadline), 760},
        {id(MonitorPanel::firstTenor), 880},
        {id(SettingsWindow::firstDensity), 8000},
        {id(SettingsWindow::firstInterfaceFont), 8010},
        {id(SettingsWindow::firstDataFont), 8020},
        {id(SettingsWindow::fontScale), 8030},
        {id(SettingsWindow::vibrancy), 8040},
        {id(SettingsWindow::layoutTheme), 8041},
        {id(SettingsWindow::copyAgentPrompt), 8042},
        {id(SettingsWindow::firstSidebarSide), 8044},
        {id(SettingsWindow::firstChartType), 8050},
        {id(SettingsWindow::firstInterval), 8060},
        {id(SettingsWindow::volume), 8070},
        {id(SettingsWindow::markers), 8071},
        {id(SettingsWindow::firstBookDepth), 8080},
        {id(SettingsWindow::walletsForm), 8090},
        {id(Control::capture), 8160},
        {id(Control::restoreDefaults), 8162},
        {id(Control::filter), 8170},
        {id(Control::firstCapture), 8200},
        {id(Control::firstClear), 8300},
        {id(Control::firstReset), 8400},
        {id(AppToggle::darkTheme), 400},
        {id(AppToggle::lightTheme), 401},
        {id(AppToggle::toggleSidebar), 402},
        {id(AppToggle::swapSidebar), 403},
        {id(AppToggle::toggleWatchlist), 404},
        {id(AppToggle::previousPage), 410},
        {id(AppToggle::nextPage), 411},
        {id(Window::themeSync), 9000},
        {id(Window::tab), 9001},
        {id(Window::closePane), 9002},
        {id(Window::palette), 9003},
        {id(Window::popOut), 9004},
        {id(Window::dockPane), 9005},
        {id(Window::addTab), 9003},
        {id(Window::hiddenTabs), 9006},
        {tabRename.first, 9070},
        {id(Window::addPanel), 9010},
        {id(Chrome::environmentPill), 3500},
        {id(Chrome::frameTiming), 3501},
        {id(Chrome::alerts), 3502},
        {id(Chrome::disclosureRefresh), 3503},
        {id(Chrome::dataPill), 3504},
        {id(Trade::buy), 2500},
        {id(Trade::sell), 2501},
        {id(workspace::sidebar_ui::LayoutButton::newLayout), 12700},
        {id(workspace::sidebar_ui::LayoutButton::saveCopy), 12701},
        {id(workspace::layout_ui::Control::previousPage), 9110},
        {id(workspace::layout_ui::Control::nextPage), 9111},
        {id(workspace::layout_ui::Control::firstRow), 9200},
        {id(CongressPane::feed), 6000},
        {id(CongressPane::directory), 6001},
        {id(CongressPane::profile), 6002},
        {id(CongressPane::alerts), 6003},
        {id(CongressPane::refresh), 6004},
        {id(CongressPane::cycleParty), 6010},
        {id(CongressPane::cycleChamber), 6011},
        {id(CongressPane::cycleSide), 6012},
        {id(CongressPane::trackedOnly), 6013},
        {id(CongressPane::promptQuery), 6014},
        {id(CongressPane::promptTicker), 6015},
        {id(CongressPane::resetFilter), 6016},
        {id(CongressPane::unseenOnly), 6017},
        {id(CongressPane::tickersOnly), 6018},
        {id(CongressPane::markRead), 6022},
        {id(CongressPane::trackProfile), 6023},
        {id(CongressPane::estimatedReturn), 6030},
        {id(CongressPane::all), 6050},
        {id(CongressPane::democrat), 6051},
        {id(CongressPane::republican), 6052},
        {id(CongressPane::independent), 6053},
        {id(CongressPane::house), 6054},
        {id(CongressPane::senate), 6055},
        {id(CongressPane::buys), 6056},
        {id(CongressPane::sells), 6057},
        {id(CongressPane::tickers), 6058},
        {id(CongressPane::tickerChart), 6099},
        {id(CongressPane::profileTicker), 6100},
        {id(CongressPane::searchInput), 6180},
        {id(CongressPane::tradePolitician), 6200},
        {id(CongressPane::tradeTicker), 6300},
        {id(CongressPane::tradeSource), 6400},
        {id(CongressPane::directoryTrack), 6500},
        {id(CongressPane::directoryName), 6600},
        {id(CongressPane::alertName), 6700},
        {id(CongressRefresh::stop), 6900},
        {id(CongressRefresh::reviewTerms), 6901},
        {id(CongressRefresh::acceptTerms), 6902},
        {id(CongressRefresh::houseOnly), 6903},
        {id(LiveMarkets::pause), 15002},
        {id(LiveMarkets::halve), 15004},
        {id(LiveMarkets::doubled), 15005},
        {id(LiveMarkets::limits), 15006},
        {id(LiveMarkets::reset), 15007},
        {id(LiveMarkets::clearQuery), 15008},
        {id(LiveMarkets::live), 15009},
        {id(LiveMarkets::query), 15010},
        {id(LiveMarkets::firstTarget), 15050},
        {id(LiveMarkets::metric), 15130},
        {id(LiveMarkets::window), 15140},
        {id(LiveMarkets::filter), 15150},
        {id(LiveMarkets::largeTrade), 15011},
        {id(LiveMarkets::volumeBurst), 15012},
        {id(LiveMarkets::spreadBps), 15013},
        {id(LiveMarkets::depthDrop), 15014},
        {id(CryptoVolatility::calls), 15200},
        {id(CryptoVolatility::puts), 15201},
        {id(CryptoVolatility::basis), 15202},
        {id(CryptoVolatility::expiryOffset), 15210},
        {id(CryptoVolatility::skewExpiry), 15380},
        {id(CryptoPane::firstDex), 15500},
        {id(CryptoPane::testnet), 16000},
        {id(CryptoPane::live), 16001},
        {id(CryptoPane::hyperliquid), 16002},
        {id(CryptoPane::derive), 16003},
        {id(CryptoPane::connect), 16004},
        {id(CryptoPane::watch), 16005},
        {id(CryptoPane::disconnect), 16006},
        {id(CryptoPane::refreshMarkets), 16007},
        {id(CryptoPane::refreshAccount), 16008},
        {id(CryptoPane::testWallet), 16009},
        {id(CryptoPane::owner), 16010},
        {id(CryptoPane::market), 16011},
        {id(CryptoPane::size), 16012},
        {id(CryptoPane::price), 16013},
        {id(CryptoPane::trigger), 16014},
        {id(CryptoPane::buy), 16015},
        {id(CryptoPane::sell), 16016},
        {id(CryptoPane::kind), 16017},
        {id(CryptoPane::tif), 16021},
        {id(CryptoPane::reduceOnly), 16024},
        {id(CryptoPane::review), 16025},
        {id(CryptoPane::confirm), 16026},
        {id(CryptoPane::back), 16027},
        {id(CryptoPane::reconcile), 16028},
        {id(CryptoPane::enableLive), 16029},
        {id(CryptoPane::venueSite), 16030},
        {id(CryptoPane::newJournal), 16031},
        {id(CryptoPane::modeSwitch), 16040},
        {id(CryptoPane::subaccount), 16050},
        {id(CryptoPane::fee), 16051},
        {id(CryptoPane::leverage), 16052},
        {id(CryptoPane::leveragePanel), 16054},
        {id(CryptoPane::crossMargin), 16055},
        {id(CryptoPane::dismissProposal), 16056},
        {id(CryptoPane::reviewLeverage), 16057},
        {id(CryptoPane::proposalLeverage), 16058},
        {id(CryptoPane::proposalOrder), 16059},
        {id(CryptoPane::dataTestnet), 16060},
        {id(CryptoPane::dataLive), 16061},
        {id(CryptoPane::allMarkets), 16070},
        {id(CryptoPane::optionsOnly), 16071},
        {id(CryptoPane::marketRow), 16100},
        {id(CryptoPane::cancelRow), 16200},
    };
    for (const auto& [named, number] : ids) EXPECT_EQ(named, number);
}

TEST_F(Actions, TheRangeButtonDoesNothingAtAll) {
    qiv_action(1999);
    qiv_action(ui::draw::paneAction(1, 1999));
    EXPECT_EQ(everything(), 0u);
}

TEST_F(Actions, PassiveControlsOnlyCommitTheirInput) {
    app->status.set("InvalidRange", true);
    qiv_action(4051);
    EXPECT_EQ(count(Kind::commitInputs), 1u);
    EXPECT_EQ(count(Kind::endInputEditing), 1u);
    EXPECT_EQ(count(Kind::redraw), 0u);
    EXPECT_TRUE(app->status.text.empty());
    qiv_action(11000);
    EXPECT_EQ(count(Kind::endInputEditing), 1u) << "only some fields end editing";
    EXPECT_EQ(shape(ws()), "[1*]");
}

TEST_F(Actions, AControlWhosePaneIsGoneIsStale) {
    for (const ui::PaneId pane : {workspace::settingsPaneId, ui::PaneId{99}}) {
        mark();
        qiv_action(ui::draw::paneAction(pane, 9100));
        EXPECT_EQ(app->status.text, "Stale pane control") << pane;
        EXPECT_TRUE(app->status.isError);
        EXPECT_EQ(count(Kind::prefWrite), 0u) << "no closing steps";
        EXPECT_EQ(count(Kind::redraw), 0u);
    }
}

TEST_F(Actions, GlobalIdsReachTheirOwnersByRange) {
    qiv_action(3002);
    EXPECT_EQ(focused().kind, PaneKind::search);
    qiv_action(3400); // the sidebar's first row runs "WL"
    EXPECT_EQ(focused().kind, PaneKind::watchlist);
    qiv_action(3000);
    EXPECT_EQ(focused().kind, PaneKind::chart);
    qiv_action(2003);
    EXPECT_EQ(focused().range, 3);
    EXPECT_EQ(focused().interval, workspace::Timeframe::h1);
    qiv_action(2100 + 5);
    EXPECT_EQ(focused().interval, workspace::Timeframe::h4);
    qiv_action(3601);
    EXPECT_EQ(ws().preset(), workspace::Preset::two);
    qiv_action(16041);
    EXPECT_EQ(app->commands.cryptoView, app::commands::CryptoView::positions);
    qiv_action(8090);
    EXPECT_TRUE(app->actions.walletsForm);
    qiv_action(9003);
    EXPECT_EQ(count(Kind::showPalette), 1u);
    EXPECT_TRUE(app->status.text.empty());
    EXPECT_GT(count(Kind::prefWrite), 0u) << "every action saves";
}

TEST_F(Actions, ThemeAndSidebarToggles) {
    qiv_action(401);
    EXPECT_FALSE(app->ui.palette.dark);
    EXPECT_EQ(app->prefs.appearance.mode, settings::ThemeMode::light);
    qiv_action(400);
    EXPECT_TRUE(app->ui.palette.dark);
    qiv_action(402);
    EXPECT_FALSE(app->view.sidebarVisible);
    qiv_action(403);
    EXPECT_TRUE(app->view.sidebarRight);
    EXPECT_GE(count(Kind::relayout), 2u);

    // The menu bar's Dark and Light switch the native theme, then ask the core to follow.
    recording_kesto::answers().dark = false;
    mark();
    qiv_action(9000);
    EXPECT_FALSE(app->ui.palette.dark);
    EXPECT_EQ(count(Kind::setTheme), 0u) << "the native theme is already switched";
    recording_kesto::answers().dark = true;
    qiv_action(9000);
    EXPECT_TRUE(app->ui.palette.dark);
}

TEST_F(Actions, UnknownIdsSaySo) {
    for (const ui::ActionId id : {1234, 9007, 99999}) {
        app->status.clear();
        qiv_action(id);
        EXPECT_EQ(app->status.text, "Unknown action") << id;
        EXPECT_TRUE(app->status.isError) << id;
    }
}

TEST_F(Actions, PaneControlsActOnTheirPane) {
    ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::news, "BTCUSD", DockZone::right));
    qiv_action(ui::draw::paneAction(1, 9002));
    EXPECT_EQ(shape(ws()), "[2*]");
    qiv_action(ui::draw::paneAction(2, 9004));
    EXPECT_TRUE(ws().pane(2)->floating);
    qiv_action(9002);
    EXPECT_TRUE(ws().panes().empty());
    qiv_action(9002);
    EXPECT_TRUE(app->status.text.empty()) << "nothing to close";
    qiv_action(9010);
    EXPECT_EQ(focused().kind, PaneKind::chart);
}

TEST_F(Actions, AShortcutButtonStartsACaptureOnItsControl) {
    const ui::PaneId help = *pane_actions::addDockedPane(*app, PaneKind::help, "", DockZone::right);
    const ui::ActionId button = ui::draw::paneAction(help, 8203);
    qiv_action(button);
    EXPECT_EQ(app->status.text, "Shortcut control is no longer visible");
    EXPECT_EQ(app->actions.captureRow, 3u);

    declare(ui::surface::workspace, button);
    mark();
    qiv_action(button);
    EXPECT_TRUE(app->status.text.empty());
    const auto captures = recording_kesto::callsOf(Kind::shortcutCapture);
    ASSERT_FALSE(captures.empty());
    EXPECT_EQ(captures.back().surface, ui::surface::workspace);
    EXPECT_EQ(captures.back().action, button);
    mark();
    qiv_action(3002);
    EXPECT_EQ(recording_kesto::callsOf(Kind::shortcutCapture).back().action, 0) << "other actions stop it";
}

TEST_F(Actions, TradeButtonsBuyOnlyEquities) {
    app->view.selected = *app->registry.find("BTCUSD");
    qiv_action(2500);
    EXPECT_EQ(focused().kind, PaneKind::chart);
    EXPECT_TRUE(app->status.text.empty());
    app->view.selected = *app->registry.find("AAPL");
    qiv_action(2501);
    EXPECT_EQ(focused().kind, PaneKind::portfolio);
}

TEST_F(Actions, TheAgentPromptSaysWhetherItWasCopied) {
    qiv_action(8042);
    EXPECT_EQ(app->status.text, "Connection prompt copied. Paste it into your agent app.");
    EXPECT_FALSE(app->status.isError);
    recording_kesto::answers().copiesAgentPrompt = false;
    qiv_action(8042);
    EXPECT_EQ(app->status.text, "Could not copy connection prompt. Use the packaged qiv.app and try again.");
    EXPECT_TRUE(app->status.isError);
}

TEST_F(Actions, RecordedChordsBindTheirRow) {
    const ui::PaneId help = *pane_actions::addDockedPane(*app, PaneKind::help, "", DockZone::right);
    const ui::ActionId alerts = ui::draw::paneAction(help, 8203);
    const auto record = [&](ui::ActionId id, std::string_view chord) {
        return qiv_shortcut_recorded(id, chord.data(), chord.size());
    };
    const settings::Binding before = app->prefs.binding(settings::Action::Alerts);

    mark();
    EXPECT_EQ(record(alerts, std::string(97, 'A')), 0);
    EXPECT_EQ(everything(), 0u) << "an over-long text is ignored";
    const std::pair<ui::ActionId, Error> refused[] = {
        {ui::draw::paneAction(help, 8253), Error::InvalidShortcutCapture},
        {ui::draw::paneAction(1, 8203), Error::StaleShortcutCapture}, // a chart is no shortcut editor
        {8203, Error::StaleShortcutCapture},
    };
    for (const auto& [id, error] : refused)
        EXPECT_EQ(record(id, "Cmd+Shift+J"), static_cast<int32_t>(error)) << id;
    EXPECT_EQ(record(alerts, "Cmd+Q"), static_cast<int32_t>(Error::ReservedShortcut));
    EXPECT_EQ(app->status.text, "ReservedShortcut");
    EXPECT_EQ(app->prefs.binding(settings::Action::Alerts), before);

    mark();
    EXPECT_EQ(record(alerts, "Cmd+Shift+J"), 0);
    EXPECT_EQ(*app->prefs.binding(settings::Action::Alerts).chord.format(), "Cmd+Shift+J");
    EXPECT_EQ(count(Kind::setShortcuts), 1u);
    EXPECT_EQ(count(Kind::redraw), 1u);
}

} // namespace
