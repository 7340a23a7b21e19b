#include "app/app_fixture.hpp"
#include "app/shell/exports.hpp"

#include "app/crypto/crypto.hpp"
#include "app/markets/order_book.hpp"
#include "app/markets/trade_tape.hpp"
#include "boundary/qiv.h"

#include <gmock/gmock.h>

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

    // The calls a tick's saving and drawing make, in order: the preference writes and the flush,
    // the toast list and the redraw. Measuring and layout calls are left out.
    static std::vector<std::string> savesAndDraws() {
        std::vector<std::string> seen;
        for (const auto& call : recording_kesto::calls()) {
            if (call.kind == Kind::prefWrite) seen.push_back("write " + call.text);
            if (call.kind == Kind::prefFlush) seen.emplace_back("flush");
            if (call.kind == Kind::setToastsJson) seen.push_back("toasts " + call.text);
            if (call.kind == Kind::redraw) seen.emplace_back("redraw");
        }
        return seen;
    }
};

TEST_F(Tick, SavesWhenMarkedDirtyThenRedraws) {
    qiv_tick();
    EXPECT_TRUE(app->session.nativeReady);
    // The first tick hands over the (empty) toast list, later ones only when it changed.
    EXPECT_THAT(savesAndDraws(), testing::ElementsAre("toasts []", "redraw"));

    recording_kesto::reset();
    app->storage.prefsDirty = true;
    qiv_tick();
    EXPECT_FALSE(app->storage.prefsDirty);
    // Every store is written and flushed before the frame is asked for.
    EXPECT_THAT(savesAndDraws(), testing::ElementsAre("write user-settings", "write workspace",
                                                      "write dock-workspace", "flush", "redraw"));

    recording_kesto::reset();
    qiv_tick();
    EXPECT_THAT(savesAndDraws(),
                testing::Not(testing::Contains(testing::AnyOf(testing::StartsWith("write"), "flush"))))
        << "nothing to save";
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
    app::crypto::crypto::Controller& c = app->crypto;
    c.approval = {.nonce = 7, .page_deadline = app_test::mediaNow + 5};
    qiv_tick();
    EXPECT_EQ(c.approval.nonce, 7u) << "still within its deadline";
    EXPECT_TRUE(recording_kesto::callsOf(Kind::cryptoDisconnect).empty());
    const std::size_t redraws = recording_kesto::callsOf(Kind::redrawAfter).size();

    app_test::mediaNow += 6;
    qiv_tick();
    EXPECT_EQ(c.approval.nonce, 0u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoDisconnect).size(), 1u);
    EXPECT_EQ(app->status.text, "Wallet approval expired \u00B7 connect again");
    EXPECT_TRUE(app->status.isError);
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
    EXPECT_FALSE(app->session.running);
    EXPECT_EQ(recording_kesto::callsOf(Kind::prefWrite).size(), 3u);
}

TEST_F(Tick, FrameTimingKeepsAveragesWhileOn) {
    qiv_frame_timing(5, 16);
    EXPECT_EQ(app->frameTiming.reports, 0u);
    app->frameTiming.enabled = true;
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
