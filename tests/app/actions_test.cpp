// The action dispatcher: the steps around every action, its routes by range, and recorded
// shortcut chords.
#include "app/app_fixture.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/persistence.hpp"
#include "boundary/qiv.h"
#include "ui/draw.hpp"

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
