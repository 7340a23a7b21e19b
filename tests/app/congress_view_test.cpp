#include "app/charts/chart_pane.hpp"
#include "app/commands/commands.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/notifications.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/qiv.h"
#include "ui/types.hpp"

#include "app_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

namespace {

using recording_kesto::Kind;
using ::testing::ElementsAre;

class CongressView : public app_test::RunningApp {
protected:
    std::vector<recording_kesto::Call> requests() const {
        std::vector<recording_kesto::Call> found;
        for (const auto& call : recording_kesto::calls())
            if (call.kind == Kind::congressRequest) found.push_back(call);
        return found;
    }

    void addAlert(std::string_view message) {
        congress::Db& db = *app::congress_view::database(*app);
        auto politician =
            db.upsertPolitician({"Jane Doe", congress::Chamber::house, congress::Party::democrat});
        ASSERT_TRUE(politician);
        auto insert = db.connection().prepare(
            "INSERT INTO alerts(politician_id,filing_id,created_at,message,seen) VALUES(?1,?2,0,?3,0)");
        ASSERT_TRUE(insert);
        insert->bind(1, *politician).bind(2, "house:" + std::to_string(++alerts_)).bind(3, message);
        ASSERT_TRUE(insert->run());
    }

    int alerts_ = 0;

    std::vector<std::string> toastMessages() const {
        std::vector<std::string> messages;
        for (const auto& toast : app->toasts.entries()) messages.push_back(toast.message);
        return messages;
    }
};

TEST_F(CongressView, ARefreshCommandSendsTheFirstRequestAndStaleRepliesChangeNothing) {
    recording_kesto::reset();
    ASSERT_TRUE(app::commands::execute(*app, "CONGRESS REFRESH senate 5"));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].text, "https://www.senate.gov/general/contact_information/senators_cfm.xml");
    EXPECT_EQ(sent[0].token >> 56, 0x61u);
    EXPECT_TRUE(app->indicators.disclosureRefreshRunning);

    qiv_congress_received(sent[0].token + 1, 200, 0, "x", 1);
    EXPECT_EQ(app->congress.disclosures.pendingToken, sent[0].token);
    // The roster fails to read: an issue, and the next request waits a second.
    qiv_congress_received(sent[0].token, 200, 0, "<none/>", 7);
    EXPECT_EQ(app->congress.disclosures.stage, congress::ingest::Stage::senateHome);
    EXPECT_EQ(requests().size(), 1u);
    app_test::unixNow += 1;
    qiv_tick();
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[1].text, "https://efdsearch.senate.gov/search/home/");

    // Stop, as the pane's control does: nothing more is sent.
    app::congress_view::cancelDisclosures(*app);
    EXPECT_EQ(app->congress.disclosures.stage, congress::ingest::Stage::cancelled);
    EXPECT_FALSE(app->indicators.disclosureRefreshRunning);
    app_test::unixNow += 5;
    qiv_tick();
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(CongressView, RefusesBadRefreshArguments) {
    const std::pair<std::string_view, base::Error> cases[] = {
        {"CONGRESS REFRESH both", base::Error::InvalidChamber},
        {"CONGRESS REFRESH house 0", base::Error::InvalidConfig},
    };
    for (const auto& [command, error] : cases) {
        const auto run = app::commands::execute(*app, command);
        ASSERT_FALSE(run) << command;
        EXPECT_EQ(run.error(), error) << command;
    }
    constexpr std::int32_t accept = action_range::id(action_range::CongressRefresh::acceptTerms);
    EXPECT_EQ(app::congress_view::runControl(*app, accept).error(), base::Error::NoConsentPending);
}

TEST_F(CongressView, NewAlertsBecomeToastsOnceEvenWithADamagedMessage) {
    ASSERT_NE(app::congress_view::init(*app), nullptr);
    addAlert("Older alert");
    app::notifications::pollToastAlerts(*app); // primes: alerts from before are not shown
    EXPECT_TRUE(app->toasts.entries().empty());

    addAlert("First");
    addAlert("Bad \xFF byte");
    addAlert("Third");
    app::notifications::pollToastAlerts(*app);
    EXPECT_THAT(toastMessages(), ElementsAre("First", "Bad \xEF\xBF\xBD byte", "Third"));
    EXPECT_EQ(app->toasts.entries()[0].title, "Congress Alert");
    app::notifications::pollToastAlerts(*app);
    EXPECT_EQ(app->toasts.entries().size(), 3u);

    // The header's count follows the store on the tick, whether the sidebar is drawn or not.
    app->view.sidebarVisible = false;
    ++app->congress.storeRevision;
    qiv_tick();
    EXPECT_EQ(app->indicators.unreadAlerts, 4u);
}

TEST_F(CongressView, AnUnchangedFrameReadsNothing) {
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    ASSERT_TRUE(app::commands::execute(*app, "NEW CONG"));
    qiv_draw(ui::surface::workspace, 1440, 900);
    const std::uint64_t reads = app->congress.views.reads;
    EXPECT_GE(reads, 1u);
    // Every statement the store starts, counted by SQLite itself.
    std::uint64_t statements = 0;
    sqlite3* handle = app::congress_view::database(*app)->connection().handle();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<std::uint64_t*>(count);
            return 0;
        },
        &statements);
    qiv_draw(ui::surface::workspace, 1440, 900);
    qiv_draw(ui::surface::workspace, 1440, 900);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    EXPECT_EQ(app->congress.views.reads, reads);
    EXPECT_EQ(statements, 0u) << "two panes side by side ran SQL on unchanged frames";
    ++app->congress.storeRevision;
    qiv_draw(ui::surface::workspace, 1440, 900);
    EXPECT_EQ(app->congress.views.reads, reads + 2) << "each pane reads the changed store once";
}

TEST_F(CongressView, TheSidebarListsTrackedPoliticiansAndStopsTrackingOne) {
    congress::Db& db = *app::congress_view::init(*app);
    const auto id =
        db.upsertPolitician({"Jane Doe", congress::Chamber::senate, congress::Party::independent});
    ASSERT_TRUE(id);
    ASSERT_TRUE(db.setTracked(*id, congress::Tracking::track));
    ++app->congress.storeRevision;
    qiv_draw(ui::surface::sidebar, 240, 900);
    ASSERT_EQ(app::congress_view::trackedPoliticians(*app).size(), 1u);

    // "Open Profile" opens the politician's profile pane.
    qiv_sidebar_context(app::layout_actions::politicianRowId(0), 0);
    const workspace::Pane* profile = app::pane_actions::focusedPane(*app);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->kind, workspace::PaneKind::profile);
    EXPECT_EQ(app::congress_ui::live(*app).profileId, *id);

    qiv_sidebar_context(app::layout_actions::politicianRowId(0), 1);
    EXPECT_FALSE(db.isTracked(*id).value());
    qiv_draw(ui::surface::sidebar, 240, 900);
    EXPECT_TRUE(app::congress_view::trackedPoliticians(*app).empty());
    // The row is gone: choosing from its menu again is refused.
    qiv_sidebar_context(app::layout_actions::politicianRowId(0), 1);
    EXPECT_EQ(app->status.text, "StaleSidebarControl");
}

// A store written before start-up: Jane Doe, tracked, one NVDA trade and one unread alert.
void fillStore(const std::filesystem::path& path) {
    congress::Db db = *congress::Db::open(path);
    const std::int64_t jane =
        *db.upsertPolitician({"Jane Doe", congress::Chamber::house, congress::Party::democrat});
    ASSERT_TRUE(db.setTracked(jane, congress::Tracking::track));
    ASSERT_TRUE(db.connection().exec(
        "INSERT INTO filings(id,chamber,politician_id,filed_date,url,kind,status,fetched_at) "
        "VALUES('house:1','House',1,'2024-02-01','https://example.test/x.pdf','electronic','parsed',0);"
        "INSERT INTO trades(filing_id,row_idx,politician_id,ticker,asset_name,tx_type,tx_date,filed_date) "
        "VALUES('house:1',0,1,'NVDA','NVIDIA','P','2024-01-02','2024-02-01');"
        "INSERT INTO alerts(politician_id,filing_id,created_at,message,seen) "
        "VALUES(1,'house:1',0,'New',0);"));
}

class CongressStore : public app_test::AppTest {
protected:
    void startOffline() {
        ASSERT_TRUE(start({.refreshSeconds = 0, .offline = true}));
        app::exports::install(app.get());
        app->session.nativeReady = true;
    }
    void TearDown() override { app::exports::install(nullptr); }

    static std::filesystem::path storePath() { return dataFile(app::congress_view::databaseFile); }
    std::string_view shownFailure() {
        return app::congress_ui::shownFailure(*app, app::congress_ui::live(*app));
    }
};

// Offline and with the automatic refresh off, no disclosure pane shown: the tick's poll opens the
// store, so the sidebar's tracked rows and the unread badge are there, and a chart finds markers.
TEST_F(CongressStore, TheSidebarOpensTheStoreAtStartUpOfflineWithRefreshOff) {
    fillStore(storePath());
    startOffline();
    qiv_tick();
    ASSERT_TRUE(app->congress.db);
    EXPECT_EQ(app::congress_view::trackedPoliticians(*app).size(), 1u);
    EXPECT_EQ(app->indicators.unreadAlerts, 1u);
}

TEST_F(CongressStore, AChartOpensTheStoreForItsMarkers) {
    fillStore(storePath());
    startOffline();
    app::congress_view::close(*app);
    ASSERT_TRUE(app::commands::execute(*app, "NVDA GP"));
    qiv_draw(ui::surface::workspace, 1440, 900);
    const chart::chart::State& chart = app->charts.panes.at(*app->panes.bound.pane)->state;
    EXPECT_EQ(chart.congressMarkers.markers.size(), 1u);
}

// A store that cannot be opened (here a folder in its place) is tried once, then again by the
// pane's Refresh and by the next disclosure pane shown; closing closes the connection.
TEST_F(CongressStore, AFailedOpenIsTriedAgainByRefreshAndTheNextPane) {
    std::filesystem::create_directories(storePath());
    startOffline();
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    qiv_draw(ui::surface::workspace, 1440, 900);
    EXPECT_FALSE(app->congress.db);
    EXPECT_EQ(shownFailure(), app::congress_view::noSnapshotText);

    std::filesystem::remove(storePath());
    qiv_tick();
    qiv_draw(ui::surface::workspace, 1440, 900);
    EXPECT_FALSE(app->congress.db) << "a failed open is not retried on every frame";
    ASSERT_TRUE(app::congress_actions::action(*app, action_range::id(action_range::CongressPane::refresh)));
    ASSERT_TRUE(app->congress.db);

    app::congress_view::close(*app);
    EXPECT_FALSE(app->congress.db);
    std::filesystem::remove(storePath());
    std::filesystem::create_directories(storePath());
    EXPECT_EQ(app::congress_view::init(*app), nullptr);
    std::filesystem::remove(storePath());
    EXPECT_EQ(app::congress_view::init(*app), nullptr);
    ASSERT_TRUE(app::commands::execute(*app, "NEW CONG"));
    qiv_draw(ui::surface::workspace, 1440, 900);
    EXPECT_TRUE(app->congress.db);
}

// Opening reads the counts; an empty store copies an older install's store from under HOME, and
// without one it says how to begin.
TEST_F(CongressStore, AnEmptyStoreSaysHowToBeginOrTakesTheOlderInstallsStore) {
    startOffline();
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    qiv_draw(ui::surface::workspace, 1440, 900);
    ASSERT_TRUE(app->congress.db);
    EXPECT_EQ(shownFailure(), app::congress_view::noSnapshotText);
    EXPECT_EQ(app::congress_ui::live(*app).stats.politicians, 0);

    test_support::TempDir home;
    const std::filesystem::path legacy = home.path() / "Library/Application Support/qiv";
    std::filesystem::create_directories(legacy);
    fillStore(legacy / "congress.sqlite3");
    app->congress.legacyHome = home.path().string();
    app::congress_view::close(*app);
    ASSERT_TRUE(app::congress_view::init(*app));
    EXPECT_EQ(shownFailure(), "");
    EXPECT_EQ(app::congress_ui::live(*app).stats.trades, 1);
    qiv_draw(ui::surface::workspace, 1440, 900);
    EXPECT_EQ(app::congress_ui::live(*app).total, 1);
}

} // namespace
