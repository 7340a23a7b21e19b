#include "app/app_fixture.hpp"
#include "app/exports.hpp"

#include "app/crypto/crypto.hpp"
#include "app/crypto/runtime.hpp"
#include "app/panes/order_book.hpp"
#include "app/panes/trade_tape.hpp"
#include "platform/qiv.h"

#include <cmath>

namespace {

using app_test::AppTest;
using recording_kesto::Kind;

class Tick : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(start());
        app::exports::install(app.get());
        recording_kesto::reset();
    }
    void TearDown() override { app::exports::install(nullptr); }

    static std::vector<Kind> kinds() {
        std::vector<Kind> seen;
        for (const auto& call : recording_kesto::calls()) seen.push_back(call.kind);
        return seen;
    }
};

TEST_F(Tick, SavesWhenMarkedDirtyThenRedraws) {
    qiv_tick();
    EXPECT_TRUE(app->globals.native_ready);
    // The crypto step lays the workspace out to find the markets its panes show; the first tick
    // hands over the (empty) toast list, later ones only when it changed.
    const std::vector<Kind> layout = {Kind::sidebarProgress, Kind::chromeMetrics, Kind::reduceMotion};
    std::vector<Kind> expected = layout;
    expected.insert(expected.end(), {Kind::setToastsJson, Kind::redraw});
    EXPECT_EQ(kinds(), expected);

    recording_kesto::reset();
    app->globals.prefs_dirty = true;
    qiv_tick();
    EXPECT_FALSE(app->globals.prefs_dirty);
    expected = {Kind::prefWrite, Kind::prefWrite, Kind::prefWrite, Kind::prefFlush};
    expected.insert(expected.end(), layout.begin(), layout.end());
    expected.push_back(Kind::redraw);
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(recording_kesto::calls()[0].text, "user-settings");
    EXPECT_EQ(recording_kesto::calls()[1].text, "workspace");
    EXPECT_EQ(recording_kesto::calls()[2].text, "dock-workspace");
}

TEST_F(Tick, TheNextDisclosureRunFollowsTheWallClockBack) {
    const std::int64_t due = *app->disclosures.next_attempt;
    app_test::unixNow += 1;
    qiv_tick();
    EXPECT_EQ(*app->disclosures.next_attempt, due);
    app_test::unixNow -= 3600;
    qiv_tick();
    EXPECT_EQ(*app->disclosures.next_attempt, app_test::unixNow + 2);
    EXPECT_EQ(app->disclosures.last_tick, app_test::unixNow);
}

TEST_F(Tick, AnExpiredWalletApprovalIsDroppedAndShown) {
    app::crypto::crypto::Controller& c = app::crypto::crypto::controller();
    c.approval = {.nonce = 7, .page_deadline = app_test::mediaNow + 5};
    qiv_tick();
    EXPECT_EQ(c.approval.nonce, 7u) << "still within its deadline";
    EXPECT_TRUE(recording_kesto::callsOf(Kind::cryptoDisconnect).empty());
    const std::size_t redraws = recording_kesto::callsOf(Kind::redrawAfter).size();

    app_test::mediaNow += 6;
    qiv_tick();
    EXPECT_EQ(c.approval.nonce, 0u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoDisconnect).size(), 1u);
    EXPECT_EQ(app->globals.status.text, app::crypto::runtime::approvalExpired);
    EXPECT_TRUE(app->globals.status.isError);
    EXPECT_GT(recording_kesto::callsOf(Kind::redrawAfter).size(), redraws);
}

TEST_F(Tick, ReleasesTheStatesOfClosedPanes) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
    const workspace::PaneId tape = *app::pane_actions::current(*app)->focusedId();
    ASSERT_NE(app::panes::trade_tape::currentState(*app), nullptr);
    app::panes::order_book::toggleDetails(*app, tape);
    app->liveMarkets.panes[tape] = std::make_unique<app::panes::live_markets::State>();
    qiv_tick();
    EXPECT_TRUE(app->marketPanes.tapes.slots.front().used) << "an open pane keeps its state";

    ASSERT_TRUE(app::pane_actions::closePane(*app, tape));
    qiv_tick();
    EXPECT_FALSE(app->marketPanes.tapes.slots.front().used);
    EXPECT_TRUE(app->marketPanes.details.empty());
    EXPECT_TRUE(app->liveMarkets.panes.empty());
}

TEST_F(Tick, ShutdownSavesEverything) {
    qiv_shutdown();
    EXPECT_FALSE(app->globals.running);
    EXPECT_EQ(recording_kesto::callsOf(Kind::prefWrite).size(), 3u);
}

TEST_F(Tick, FrameTimingKeepsAveragesWhileOn) {
    qiv_frame_timing(5, 16);
    EXPECT_EQ(app->frameTiming.reports, 0u);
    app->globals.frame_timing = true;
    qiv_frame_timing(5, 16);
    qiv_frame_timing(15, 20);
    qiv_frame_timing(-1, 20);
    qiv_frame_timing(NAN, 20);
    const app::FrameTiming& timing = app->frameTiming;
    EXPECT_EQ(timing.reports, 2u);
    EXPECT_DOUBLE_EQ(timing.lastDraw, 15);
    EXPECT_DOUBLE_EQ(timing.maxDraw, 15);
    EXPECT_DOUBLE_EQ(timing.averageDraw, 0.1 * 15 + 0.9 * 0.5);
    EXPECT_DOUBLE_EQ(timing.averageInterval, 0.1 * 20 + 0.9 * 16);
    EXPECT_TRUE(timing.sample);
}

} // namespace
