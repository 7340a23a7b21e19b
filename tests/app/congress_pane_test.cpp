#include "app/charts/chart_pane.hpp"
#include "app/commands/commands.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/panes_draw.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "boundary/qiv.h"
#include "ui/types.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include "app_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

namespace {

using app::congress_ui::CongressView;
using ::testing::ElementsAre;

// Three politicians and a few trades, newest filing first: ids follow insertion.
class CongressPane : public app_test::RunningApp {
protected:
    void SetUp() override {
        RunningApp::SetUp();
        congress::Db& db = *app::congress_view::init(*app);
        const std::int64_t pelosi =
            *db.upsertPolitician({"Nancy Pelosi", congress::Chamber::house, congress::Party::democrat, "CA"});
        const std::int64_t cruz =
            *db.upsertPolitician({"Ted Cruz", congress::Chamber::senate, congress::Party::republican, "TX"});
        ASSERT_TRUE(db.upsertPolitician(
            {"Bernie Sanders", congress::Chamber::senate, congress::Party::independent, "VT"}));
        trade(db, "house:1", pelosi, "NVDA", "P", "2024-01-02", "2024-02-20", 1001, 15000);
        trade(db, "house:2", pelosi, "AAPL", "S", "2024-01-05", "2024-02-10", 50'000'001, std::nullopt);
        trade(db, "senate:1", cruz, "NVDA", "P", "2024-01-08", "2024-01-30", 15001, 50000);
        // As a run that stores disclosures does: the empty store's guidance no longer applies.
        ++app->congress.storeRevision;
        app->congress.message.clear();
    }

    static void trade(congress::Db& db, const std::string& filing, std::int64_t politician,
                      std::string_view ticker, std::string_view side, std::string_view traded,
                      std::string_view filed, std::int64_t low, std::optional<std::int64_t> high) {
        auto f = db.connection().prepare(
            "INSERT INTO filings(id,chamber,politician_id,filed_date,url,kind,status,fetched_at) "
            "VALUES(?1,'House',?2,?3,'https://disclosures-clerk.house.gov/x.pdf','electronic','parsed',0)");
        ASSERT_TRUE(f);
        f->bind(1, filing).bind(2, politician).bind(3, std::string{filed});
        ASSERT_TRUE(f->run());
        auto t = db.connection().prepare(
            "INSERT INTO "
            "trades(filing_id,row_idx,politician_id,ticker,asset_name,tx_type,amount_min,amount_max,"
            "tx_date,filed_date) VALUES(?1,1,?2,?3,'Asset',?4,?5,?6,?7,?8)");
        ASSERT_TRUE(t);
        t->bind(1, filing)
            .bind(2, politician)
            .bind(3, std::string{ticker})
            .bind(4, std::string{side})
            .bind(5, low);
        if (high) t->bind(6, *high);
        t->bind(7, std::string{traded}).bind(8, std::string{filed});
        ASSERT_TRUE(t->run());
    }

    app::congress_ui::Live& live() { return app::congress_ui::live(*app); }

    void frame() { qiv_draw(ui::surface::workspace, 1440, 900); }

    std::vector<std::string> tickers() {
        std::vector<std::string> out;
        for (const auto& row : live().trades) out.push_back(row.ticker.value_or(""));
        return out;
    }

    json::Value rpc(std::string_view request) {
        return *json::parse(std::string{qiv_rpc(request.data(), request.size())});
    }
};

TEST_F(CongressPane, FilterButtonsNarrowTheFeedAndPressingOneTwiceClearsIt) {
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    frame();
    EXPECT_THAT(tickers(), ElementsAre("NVDA", "AAPL", "NVDA"));
    app::congress_actions::action(*app, action_range::id(action_range::CongressPane::senate));
    frame();
    EXPECT_THAT(tickers(), ElementsAre("NVDA"));
    app::congress_actions::action(*app, action_range::id(action_range::CongressPane::senate));
    frame();
    EXPECT_EQ(live().filter.chamber, std::nullopt);
    app::congress_actions::action(*app, action_range::id(action_range::CongressPane::sells));
    frame();
    EXPECT_THAT(tickers(), ElementsAre("AAPL"));
    // The cycle runs through the three parties back to none.
    for (int i = 0; i < 4; ++i)
        app::congress_actions::action(*app, action_range::id(action_range::CongressPane::cycleParty));
    EXPECT_EQ(live().filter.party, std::nullopt);
}

TEST_F(CongressPane, ThePaneRecordKeepsTheFilterAcrossBinding) {
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    app::congress_actions::action(*app, action_range::id(action_range::CongressPane::democrat));
    frame();
    app::pane_actions::syncFocused(*app);
    const workspace::Pane* pane = app::pane_actions::focusedPane(*app);
    ASSERT_TRUE(pane && pane->congress);
    EXPECT_EQ(json::memberText(*pane->congress, "party"), "democrat");

    // A fresh live state reads the record back.
    app->congress.views.panes.clear();
    app->congress.views.bound.reset();
    app::pane_actions::bindFocused(*app);
    EXPECT_EQ(live().filter.party, congress::Party::democrat);
}

TEST_F(CongressPane, RowActionsApplyOnlyToTheRowThatWasDrawn) {
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    frame();
    ASSERT_EQ(live().drawnIds.size(), 3u);
    EXPECT_TRUE(app::congress_ui::tradeAt(live(), 1));
    EXPECT_FALSE(app::congress_ui::tradeAt(live(), 3)) << "beyond the drawn rows";
    live().drawnIds[1] = 999;
    EXPECT_FALSE(app::congress_ui::tradeAt(live(), 1)) << "a row that changed since it was drawn";
}

TEST_F(CongressPane, AScrolledWindowHoldsTheRowsOfItsOffset) {
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    frame();
    congress::Db& db = *app::congress_view::database(*app);
    const auto idsAt = [&](std::int64_t offset) {
        congress::TradeFilter filter;
        filter.limit = 2;
        filter.offset = offset;
        std::vector<std::int64_t> ids;
        const auto rows = db.queryTrades(filter);
        for (const auto& row : *rows) ids.push_back(row.id);
        return ids;
    };
    const auto held = [&] {
        std::vector<std::int64_t> ids;
        for (const auto& row : live().trades) ids.push_back(row.id);
        return ids;
    };
    live().rowsPerPage = 0; // windows of two rows
    for (const std::int64_t start : {0, 1, 2, 1, 0}) {
        ASSERT_TRUE(app::congress_ui::loadWindow(*app, start));
        EXPECT_EQ(held(), idsAt(start)) << start;
    }
}

TEST_F(CongressPane, PoliticianWordsOpenProfileDirectoryAndAlertsAndTrack) {
    ASSERT_TRUE(app::commands::execute(*app, "POL pelosi"));
    const workspace::Pane* pane = app::pane_actions::focusedPane(*app);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->kind, workspace::PaneKind::profile);
    frame();
    EXPECT_EQ(live().view, CongressView::profile);
    EXPECT_EQ(live().profileName, "Nancy Pelosi");
    EXPECT_EQ(live().total, 2);

    ASSERT_TRUE(app::commands::execute(*app, "TRACK cruz"));
    congress::Db& db = *app::congress_view::database(*app);
    EXPECT_TRUE(*db.isTracked(2));
    ASSERT_TRUE(app::commands::execute(*app, "UNTRACK 2"));
    EXPECT_FALSE(*db.isTracked(2));
    EXPECT_FALSE(app::commands::execute(*app, "TRACK nobody"));

    ASSERT_TRUE(app::commands::execute(*app, "POL"));
    EXPECT_EQ(app::pane_actions::focusedPane(*app)->kind, workspace::PaneKind::politicians);
    frame();
    EXPECT_EQ(live().total, 3);
    ASSERT_TRUE(app::commands::execute(*app, "ALRT"));
    EXPECT_EQ(app::pane_actions::focusedPane(*app)->kind, workspace::PaneKind::alerts);
}

TEST_F(CongressPane, AProfileRequestDrainedAfterTheFocusMovedIsStale) {
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    const workspace::PaneId congressPane = *app->panes.bound.pane;
    ASSERT_TRUE(app::commands::execute(*app, "NEW CHART"));
    app->congress.views.requests.profile =
        app::congress_ui::Requests::Profile{congressPane, 1, "Nancy Pelosi"};
    const base::Result<void> drained = app::congress_actions::drain(*app);
    ASSERT_FALSE(drained);
    EXPECT_EQ(drained.error(), base::Error::StaleCongressNavigation);
    EXPECT_FALSE(app->congress.views.requests.profile);
}

TEST_F(CongressPane, WatchlistTickersAreChecked) {
    EXPECT_FALSE(app::congress_actions::requestWatchTicker(*app, "BRK/B"));
    ASSERT_TRUE(app::congress_actions::requestWatchTicker(*app, "BRK.B"));
    EXPECT_EQ(app->congress.views.requests.watchCommand, "WL ADD BRK.B US Equity");
}

TEST_F(CongressPane, TheAgentReadPagesTradesFromTheStore) {
    const json::Value all = rpc(R"({"method":"congress"})");
    EXPECT_EQ(json::memberText(all, "scope"), "database");
    const json::Value* trades = all.find("trades");
    ASSERT_TRUE(trades && trades->asArray());
    EXPECT_EQ(trades->asArray()->size(), 3u);
    const json::Value& open = (*trades->asArray())[1];
    EXPECT_TRUE(json::memberOrNull(*open.find("amount"), "max").isNull());

    const std::pair<std::string_view, bool> cases[] = {
        {R"({"method":"congress","limit":200})", true},
        {R"({"method":"congress","limit":201})", false},
        {R"({"method":"congress","limit":0})", false},
        {R"({"method":"congress","offset":10000000})", true},
        {R"({"method":"congress","offset":10000001})", false},
        {R"({"method":"congress","offset":-1})", false},
        {R"({"method":"congress","limit":2.5})", false},
    };
    for (const auto& [request, ok] : cases) {
        const json::Value reply = rpc(request);
        EXPECT_EQ(*reply.find("ok")->asBool(), ok) << request;
        if (!ok) {
            EXPECT_EQ(json::memberText(reply, "error"), "InvalidPagination") << request;
        }
    }
}

// The replies' exact bytes: member order, null against absent and the number notation.
TEST_F(CongressPane, TheAgentRepliesKeepTheirBytes) {
    const auto reply = [](std::string_view request) {
        return std::string{qiv_rpc(request.data(), request.size())};
    };
    EXPECT_EQ(
        reply(R"({"method":"congress","limit":1})"),
        R"({"ok":true,"pane_id":null,"scope":"database","state":{"view":"feed","stats":{"politicians":0,)"
        R"("filings":0,"trades":0,"scanned":0},"filter":{"query":"","ticker":null,"politician_id":null,)"
        R"("party":null,"chamber":null,"side":null,"tracked_only":false,"tickers_only":false,"limit":200,)"
        R"("offset":0},"profile_id":null,"profile_name":"","profile":null,"ticker_summary":{"members":0,)"
        R"("buys":0,"sells":0,"net_amount":0,"trades":0},"page":0,"page_size":12,"row_start":0,)"
        R"("total_rows":0,"scroll_max":0,"horizontal_offset":0,"vertical_offset":0,"table_width":1100,)"
        R"("scroll_region":"legacy","rows_top":0,"viewport_height":0,"unseen_only":false,"more":false,)"
        R"("initialized":true,"source":"Congress disclosures","freshness":"unavailable",)"
        R"("error_message":null,"trades":[],"politicians":[],"directory_indices":[],"alerts":[]},)"
        R"("ingestion":null,"schedule":{"enabled":true,"interval_seconds":1800,"last_attempt":null,)"
        R"("next_attempt":1700000003,"awaiting_start":false},"trades":[{"id":1,"filing_id":"house:1",)"
        R"("politician_id":1,"politician":"Nancy Pelosi","party":"democrat","chamber":"house","state":"CA",)"
        R"("ticker":"NVDA","asset_name":"Asset","asset_type":null,"owner":null,"tx_type":"purchase",)"
        R"("amount":{"min":1001,"max":15000},"tx_date":"2024-01-02","filed_date":"2024-02-20",)"
        R"("source_url":"https://disclosures-clerk.house.gov/x.pdf","tx_ts":1704153600,)"
        R"("filed_ts":1708387200}]})");
    ASSERT_TRUE(app::commands::execute(*app, "TRACK pelosi"));
    ASSERT_TRUE(app::commands::execute(*app, "POL pelosi"));
    frame();
    EXPECT_EQ(
        reply(R"({"method":"congress","limit":1})"),
        R"({"ok":true,"pane_id":2,"scope":"pane","state":{"view":"profile","stats":{"politicians":3,)"
        R"("filings":3,"trades":3,"scanned":0},"filter":{"query":"","ticker":null,"politician_id":1,)"
        R"("party":null,"chamber":null,"side":null,"tracked_only":false,"tickers_only":false,"limit":200,)"
        R"("offset":0},"profile_id":1,"profile_name":"Nancy Pelosi",)"
        R"("profile":{"identity":{"politician":{"id":1,"name":"Nancy Pelosi","chamber":"house",)"
        R"("party":"democrat","state":"CA","district":null,"bioguide":null},"trades":2,)"
        R"("last_filed":"2024-02-20","tracked":true},"trade_count":2,"top_tickers":[{"ticker":"AAPL",)"
        R"("count":1},{"ticker":"NVDA","count":1}],"performance":{"scored":0,"unscored":2,)"
        R"("weighted_return":0,"hit_rate":0,"avg_lag_days":42.5},"returns":[],"returns_available":false,)"
        R"("history_symbols_available":0,"history_symbols_total":2},"ticker_summary":{"members":0,"buys":0,)"
        R"("sells":0,"net_amount":0,"trades":0},"page":0,"page_size":46,"row_start":0,"total_rows":2,)"
        R"("scroll_max":0,"horizontal_offset":0,"vertical_offset":0,"table_width":805.6,)"
        R"("scroll_region":"rows","rows_top":127,"viewport_height":739,"unseen_only":false,"more":false,)"
        R"("initialized":true,"source":"Congress disclosures","freshness":"2024-02-20",)"
        R"("error_message":null,"trades":[{"id":2,"filing_id":"house:2","politician_id":1,)"
        R"("politician":"Nancy Pelosi","party":"democrat","chamber":"house","state":"CA","ticker":"AAPL",)"
        R"("asset_name":"Asset","asset_type":null,"owner":null,"tx_type":"sale","amount":{"min":50000001,)"
        R"("max":null},"tx_date":"2024-01-05","filed_date":"2024-02-10",)"
        R"("source_url":"https://disclosures-clerk.house.gov/x.pdf","tx_ts":1704412800,)"
        R"("filed_ts":1707523200},{"id":1,"filing_id":"house:1","politician_id":1,)"
        R"("politician":"Nancy Pelosi","party":"democrat","chamber":"house","state":"CA","ticker":"NVDA",)"
        R"("asset_name":"Asset","asset_type":null,"owner":null,"tx_type":"purchase","amount":{"min":1001,)"
        R"("max":15000},"tx_date":"2024-01-02","filed_date":"2024-02-20",)"
        R"("source_url":"https://disclosures-clerk.house.gov/x.pdf","tx_ts":1704153600,)"
        R"("filed_ts":1708387200}],"politicians":[],"directory_indices":[],"alerts":[]},"ingestion":null,)"
        R"("schedule":{"enabled":true,"interval_seconds":1800,"last_attempt":null,)"
        R"("next_attempt":1700000003,"awaiting_start":false},"trades":[{"id":2,"filing_id":"house:2",)"
        R"("politician_id":1,"politician":"Nancy Pelosi","party":"democrat","chamber":"house","state":"CA",)"
        R"("ticker":"AAPL","asset_name":"Asset","asset_type":null,"owner":null,"tx_type":"sale",)"
        R"("amount":{"min":50000001,"max":null},"tx_date":"2024-01-05","filed_date":"2024-02-10",)"
        R"("source_url":"https://disclosures-clerk.house.gov/x.pdf","tx_ts":1704412800,)"
        R"("filed_ts":1707523200}]})");
    ASSERT_TRUE(app::commands::execute(*app, "POL"));
    frame();
    EXPECT_EQ(
        reply(R"({"method":"congress","limit":1})"),
        R"({"ok":true,"pane_id":3,"scope":"pane","state":{"view":"directory","stats":{"politicians":3,)"
        R"("filings":3,"trades":3,"scanned":0},"filter":{"query":"","ticker":null,"politician_id":null,)"
        R"("party":null,"chamber":null,"side":null,"tracked_only":false,"tickers_only":false,"limit":200,)"
        R"("offset":0},"profile_id":null,"profile_name":"","profile":null,"ticker_summary":{"members":0,)"
        R"("buys":0,"sells":0,"net_amount":0,"trades":0},"page":0,"page_size":50,"row_start":0,)"
        R"("total_rows":3,"scroll_max":0,"horizontal_offset":0,"vertical_offset":0,"table_width":494.4,)"
        R"("scroll_region":"rows","rows_top":62,"viewport_height":804,"unseen_only":false,"more":false,)"
        R"("initialized":true,"source":"Congress disclosures","freshness":"2024-02-20",)"
        R"("error_message":null,"trades":[],"politicians":[{"politician":{"id":1,"name":"Nancy Pelosi",)"
        R"("chamber":"house","party":"democrat","state":"CA","district":null,"bioguide":null},"trades":2,)"
        R"("last_filed":"2024-02-20","tracked":true},{"politician":{"id":2,"name":"Ted Cruz",)"
        R"("chamber":"senate","party":"republican","state":"TX","district":null,"bioguide":null},)"
        R"("trades":1,"last_filed":"2024-01-30","tracked":false},{"politician":{"id":3,)"
        R"("name":"Bernie Sanders","chamber":"senate","party":"independent","state":"VT","district":null,)"
        R"("bioguide":null},"trades":0,"last_filed":null,"tracked":false}],"directory_indices":[0,1,2],)"
        R"("alerts":[]},"ingestion":null,"schedule":{"enabled":true,"interval_seconds":1800,)"
        R"("last_attempt":null,"next_attempt":1700000003,"awaiting_start":false},"trades":[{"id":1,)"
        R"("filing_id":"house:1","politician_id":1,"politician":"Nancy Pelosi","party":"democrat",)"
        R"("chamber":"house","state":"CA","ticker":"NVDA","asset_name":"Asset","asset_type":null,)"
        R"("owner":null,"tx_type":"purchase","amount":{"min":1001,"max":15000},"tx_date":"2024-01-02",)"
        R"("filed_date":"2024-02-20","source_url":"https://disclosures-clerk.house.gov/x.pdf",)"
        R"("tx_ts":1704153600,"filed_ts":1708387200}]})");
}

TEST_F(CongressPane, TheAgentSetsTheQueryAndTheTicker) {
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    const std::string longTicker(32, 'A');
    const std::pair<std::string, std::string_view> cases[] = {
        {R"({"method":"set_field","field":"congress.ticker","value":"NVDA"})", ""},
        {R"({"method":"set_field","field":"congress.ticker","value":")" + longTicker + R"("})",
         "InvalidInput"},
        {R"({"method":"set_field","field":"congress.bogus","value":"x"})", "UnknownField"},
    };
    for (const auto& [request, error] : cases) {
        const json::Value reply = rpc(request);
        EXPECT_EQ(json::memberText(reply, "error"), error) << request;
    }
    frame();
    EXPECT_EQ(live().filter.ticker, "NVDA");
    EXPECT_THAT(tickers(), ElementsAre("NVDA", "NVDA"));
    EXPECT_EQ(live().tickerSummary.politicians, 2);
    ASSERT_EQ(
        json::memberText(rpc(R"({"method":"set_field","field":"congress.ticker","value":""})"), "error"), "");
    frame();
    EXPECT_EQ(live().filter.ticker, std::nullopt);
    EXPECT_EQ(live().total, 3);
}

TEST(CongressText, FormatsCellsAsTheTableShowsThem) {
    const std::pair<std::optional<congress::AmountRange>, std::string_view> amounts[] = {
        {congress::AmountRange{1001, 15000}, "$1K-$15K"},
        {congress::AmountRange{1'000'001, 5'000'000}, "$1M-$5M"},
        {congress::AmountRange{50'000'001, std::nullopt}, ">$50M"},
        {congress::AmountRange{0, std::nullopt}, ">$0"},
        {std::nullopt, "n/a"},
    };
    for (const auto& [amount, text] : amounts) EXPECT_EQ(app::congress_draw::amountText(amount), text);
    EXPECT_EQ(app::congress_draw::shortDollars(1'500'000), "1500K");
    EXPECT_EQ(app::congress_draw::dateText("2024-03-07"), "03/07/24");
    EXPECT_EQ(app::congress_draw::dateText("2024-3"), "\u2014");
    EXPECT_EQ(app::congress_draw::alertTime(1'700'000'000), "2023-11-14 22:13");
    EXPECT_EQ(app::congress_draw::shortText("Nancy Pelosi", 5), "Nanc\u2026");
    EXPECT_EQ(app::congress_draw::shortText("Nancy", 5), "Nancy");
    EXPECT_EQ(app::congress_draw::shortText("\xff", 5), "\u2014");
}

} // namespace

// The agent sees the markers the binder copied into the chart and the one the last paint found
// under the pointer, each field from its stored trade; hiding them leaves neither.
TEST_F(CongressPane, TheChartStateReportsItsMarkersAndTheHoveredOne) {
    ASSERT_TRUE(app::commands::execute(*app, "NVDA GP"));
    frame();
    const auto markers = [&] {
        const json::Value state = rpc(R"({"method":"state"})");
        return *state.find("chart")->find("congress_markers");
    };
    EXPECT_EQ(json::write(markers()), R"({"visible":true,"count":2,"hovered":null})");

    chart::chart::State& chart = app->charts.panes.at(*app->panes.bound.pane)->state;
    chart.congressMarkers.hovered = 1; // sorted by trade date: Cruz's trade comes second
    EXPECT_EQ(json::write(*markers().find("hovered")),
              R"({"ts":1704715200,"filed_ts":1706572800,"politician":"Ted Cruz","party":"republican",)"
              R"("chamber":"Senate","state":"TX","owner":"Self","ticker":"NVDA","side":"purchase",)"
              R"("amount_min":15001,"amount_max":50000,"url":"https://disclosures-clerk.house.gov/x.pdf"})");

    chart.congressMarkers.hovered = 2;
    EXPECT_TRUE(markers().find("hovered")->isNull()) << "an index past the list";
    chart.congressMarkers.hovered = 0;
    chart.showCongress = false;
    EXPECT_EQ(json::write(markers()), R"({"visible":false,"count":0,"hovered":null})");
}

// A lag of more than three digits, or a negative one from a filing dated before its trade, is
// shown whole in its four-character column: smaller, never cut.
TEST_F(CongressPane, TheLagColumnShowsLongLagsWhole) {
    congress::Db& db = *app::congress_view::database(*app);
    trade(db, "house:3", 1, "MSFT", "P", "2024-01-02", "2027-05-10", 1001, 15000);
    trade(db, "house:4", 2, "MSFT", "S", "2024-06-01", "2023-01-02", 1001, 15000);
    ++app->congress.storeRevision;
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    frame();

    const double column = 4 * recording_kesto::textWidth("M", true, 12);
    const std::pair<std::string_view, bool> cases[] = {{"49d", false}, {"1224d", true}, {"-516d", true}};
    const std::vector<recording_kesto::Call> drawn = recording_kesto::callsOf(recording_kesto::Kind::text);
    for (const auto& [lag, shrunk] : cases) {
        const auto call = std::ranges::find(drawn | std::views::reverse, lag, &recording_kesto::Call::text);
        ASSERT_NE(call, (drawn | std::views::reverse).end()) << lag;
        EXPECT_LE(recording_kesto::textWidth(lag, true, call->size), column + 1e-9) << lag;
        EXPECT_EQ(call->size < 12, shrunk) << lag;
    }
}

// A page restored from the older paged layout lands below that layout's header: on a ticker feed
// one line high when the title and its summary fitted side by side, else two.
TEST_F(CongressPane, APagedTickerFeedRestoresBelowTheOldHeaderOfItsWidth) {
    congress::Db& db = *app::congress_view::database(*app);
    ASSERT_TRUE(db.connection().exec("BEGIN"));
    for (int i = 0; i < 200; ++i)
        trade(db, fmt::format("house:m{}", i), 1, "MSFT", "P", "2024-03-01", "2024-03-20", 1001, 15000);
    ASSERT_TRUE(db.connection().exec("COMMIT"));
    ++app->congress.storeRevision;
    ASSERT_TRUE(app::commands::execute(*app, "CONG"));
    ASSERT_EQ(
        json::memberText(rpc(R"({"method":"set_field","field":"congress.ticker","value":"MSFT"})"), "error"),
        "");
    // The summary is "1 members · 200 buys / 0 sells · est. net $+1.6M": at 485 points today's
    // header still keeps it beside the title, the older one did not.
    const std::pair<double, double> cases[] = {{1440, 37}, {485, 59}, {300, 59}};
    for (const auto& [width, oldHeader] : cases) {
        app::congress_draw::draw(*app, width, 900);
        live().region = congress::congress_prefs::ScrollRegion::legacy;
        live().headerHeight = 0;
        live().verticalOffset = 100;
        live().pendingPage = 0;
        app::congress_draw::draw(*app, width, 900);
        // Page 0 keeps the rows scrolled past that header, turned from 18-point rows into 16-point
        // ones; the header now stays fixed above them.
        EXPECT_DOUBLE_EQ(live().verticalOffset, (100 - oldHeader - 23) * 16.0 / 18) << width;
    }
}

TEST_F(CongressPane, TheEmptyAlertsGuidanceWrapsToANarrowPane) {
    ASSERT_TRUE(app::commands::execute(*app, "ALRT"));
    const double width = 200;
    recording_kesto::clearCalls();
    app::congress_draw::draw(*app, width, 600);
    std::vector<std::string> lines;
    for (const recording_kesto::Call& call : recording_kesto::callsOf(recording_kesto::Kind::text)) {
        if (call.x != 14 || call.mono) continue;
        if (!lines.empty() || call.text.starts_with("Follow")) lines.push_back(call.text);
    }
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(recording_kesto::textWidth(line, false, 12), width - 28) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, "Follow politicians to see new filing alerts here.");
}
