#include "app/agent/pane_data.hpp"
#include "app/app_fixture.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/input/actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/lifecycle.hpp"
#include "app/shell/replies.hpp"
#include "boundary/qiv.h"
#include "ui/draw.hpp"

#include "json/value.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using app_test::AppTest;
using app_test::unixNow;
using history::history_store::FailReason;
using recording_kesto::Kind;

constexpr std::int64_t day = 86400;
constexpr std::uint64_t tokenMask = (std::uint64_t{1} << 56) - 1;

// One daily candle of the venue's snapshot reply, `daysBack` buckets before today's.
std::string candle(std::string_view coin, std::int64_t daysBack, double close = 100) {
    const std::int64_t open = (unixNow / day - daysBack) * day;
    const std::string price = std::to_string(close);
    return std::string{R"({"s":")"} + std::string{coin} + R"(","i":"1d","t":)" + std::to_string(open * 1000) +
           R"(,"T":)" + std::to_string((open + day) * 1000 - 1) + R"(,"o":")" + price + R"(","h":")" + price +
           R"(","l":")" + price + R"(","c":")" + price + R"(","v":"10"})";
}

std::string candles(std::string_view coin, std::initializer_list<std::int64_t> daysBack) {
    std::string out = "[";
    for (const std::int64_t back : daysBack) {
        if (out.size() > 1) out += ',';
        out += candle(coin, back);
    }
    return out + "]";
}

// Online start-up with the default workspace: its charts' first requests go out at once.
class ChartHistory : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // An empty watchlist: its daily series would take the first requests.
        recording_kesto::prefs()["workspace"] = R"({"watch":[]})";
        ASSERT_TRUE(start());
        // The crypto controller's own market requests go out beside the history requests.
        for (const recording_kesto::Call& call : recording_kesto::callsOf(Kind::cryptoRequest))
            if (app::replies::tagOf(call.token) == 0x21u) sent.push_back(call);
        ASSERT_FALSE(sent.empty());
        first = handleOf(sent.front());
    }

    history::history_store::Store& store() { return *app->history.store; }
    history::history_store::Handle handleOf(const recording_kesto::Call& call) {
        return *store().handleForToken(call.token & tokenMask);
    }
    const history::history_store::Entry& entryOf(const recording_kesto::Call& call) {
        return *store().entry(handleOf(call));
    }
    std::string coinOf(const recording_kesto::Call& call) {
        return (*app->history.controller->fetchState(store(), handleOf(call)))->coin;
    }
    void reply(const recording_kesto::Call& call, std::string_view body, std::int32_t status = 200) {
        app::replies::received(*app, call.token, status, body);
    }

    std::vector<recording_kesto::Call> sent;
    // The series of the first request.
    history::history_store::Handle first = 0;
};

TEST_F(ChartHistory, SendsCandleSnapshotsToTheVenuesInfoPath) {
    const recording_kesto::Call& first = sent.front();
    EXPECT_EQ(first.value, app::history_requests::cryptoVenue);
    EXPECT_EQ(first.network, 1);
    EXPECT_EQ(first.text, "/info");
    EXPECT_EQ(first.headers, "{}");
    EXPECT_EQ(app::replies::tagOf(first.token), 0x21u);
    const json::Value body = *json::parse(first.text2);
    EXPECT_EQ(*body.find("type")->asString(), "candleSnapshot");
    EXPECT_EQ(*body.find("req")->find("coin")->asString(), coinOf(first));
    EXPECT_LE(sent.size(), history::venue_candles::maxInFlight);
}

TEST_F(ChartHistory, AcceptedReplyBecomesTheSeriesBars) {
    const recording_kesto::Call& call = sent.front();
    reply(call, candles(coinOf(call), {2, 1, 0}));
    const auto& entry = *store().entry(first);
    EXPECT_EQ(entry.series->size(), 3u);
    EXPECT_FALSE(entry.pending);
    EXPECT_FALSE(entry.failed);
    EXPECT_EQ(entry.source, market::data_source::Source::hyperliquid);
    EXPECT_TRUE(app->status.text.empty());
}

// The reply comes back on the trading transport, running as it is, and goes to the store.
TEST_F(ChartHistory, AReplyOnTheVenueCallbackReachesTheSeries) {
    const recording_kesto::Call& call = sent.front();
    const std::string body = candles(coinOf(call), {1, 0});
    app::exports::install(app.get());
    recording_kesto::cryptoCallbacks().received(call.token, 200, body.data(), body.size());
    app::exports::install(nullptr);
    EXPECT_EQ(store().entry(first)->series->size(), 2u);
    EXPECT_FALSE(store().entry(first)->pending);
}

TEST_F(ChartHistory, RefusedRepliesFailTheSeriesWithTheirReason) {
    struct Case {
        std::string name;
        std::int32_t status;
        std::string body; // "{coin}" stands for the request's contract
        FailReason reason;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"bad status", 502, "[]", FailReason::provider, ""},
        {"no answer", 0, "", FailReason::network, ""},
        {"not JSON", 200, "[", FailReason::unreadableReply, "*"},
        {"not an array", 200, "{}", FailReason::unreadableReply, "InvalidCandles"},
        {"same time twice", 200, "[{coin}1,{coin}1]", FailReason::unreadableReply, "InvalidCandles"},
        {"next bucket", 200, "[{coin}-1]", FailReason::unreadableReply, "InvalidCandles"},
        {"other contract", 200, "[{other}0]", FailReason::unreadableReply, "WrongCandleContract"},
        {"no candles", 200, "[]", FailReason::invalidHistory, ""},
        {"too large", 200, std::string(app::replies::maxHistoryReplyBytes + 1, ' '),
         FailReason::unreadableReply, "HistoryResponseTooLarge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app::history_requests::refresh(*app, first));
        recording_kesto::reset();
        app::history_requests::pumpHistory(*app);
        const std::vector<recording_kesto::Call> again = recording_kesto::callsOf(Kind::cryptoRequest);
        ASSERT_EQ(again.size(), 1u);
        const recording_kesto::Call& call = again.front();
        const std::string coin = coinOf(call);
        std::string body = c.body;
        for (const auto& [mark, text] : {std::pair{std::string{"{coin}1"}, candle(coin, 1)},
                                         std::pair{std::string{"{coin}-1"}, candle(coin, -1)},
                                         std::pair{std::string{"{other}0"}, candle("OTHER", 0)}}) {
            for (std::size_t at; (at = body.find(mark)) != std::string::npos;)
                body.replace(at, mark.size(), text);
        }
        app->status.clear();
        reply(call, body, c.status);
        const auto& entry = *store().entry(first);
        EXPECT_TRUE(entry.failed);
        EXPECT_FALSE(entry.pending);
        EXPECT_EQ(entry.failReason, c.reason);
        EXPECT_TRUE(entry.series->empty());
        if (c.notice == "*") {
            EXPECT_TRUE(app->status.isError);
        } else {
            EXPECT_EQ(app->status.text, c.notice);
        }
    }
}

TEST_F(ChartHistory, ReplyAfterTheTimeOutIsDropped) {
    const recording_kesto::Call& call = sent.front();
    const auto handle = handleOf(call);
    const std::string coin = coinOf(call);
    unixNow += history::venue_candles::timeoutSeconds;
    app::history_requests::pumpHistory(*app);
    EXPECT_TRUE(store().entry(handle)->pending);

    unixNow += 1;
    app::history_requests::pumpHistory(*app);
    EXPECT_FALSE(store().entry(handle)->pending);
    EXPECT_TRUE(store().entry(handle)->failed);
    EXPECT_EQ(store().entry(handle)->failReason, FailReason::network);

    reply(call, candles(coin, {0}));
    EXPECT_TRUE(store().entry(handle)->series->empty());
}

TEST_F(ChartHistory, RefreshDuringARequestRestartsItsClock) {
    const recording_kesto::Call& first = sent.front();
    const auto handle = handleOf(first);
    // Refreshed past the first request's time-out, before the pump noticed it: the new request
    // goes out on a clock of its own.
    unixNow += 25;
    ASSERT_TRUE(app::history_requests::refresh(*app, handle));
    recording_kesto::reset();
    app::history_requests::pumpHistory(*app);
    const std::vector<recording_kesto::Call> again = recording_kesto::callsOf(Kind::cryptoRequest);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(store().entry(handle)->pending);

    unixNow += history::venue_candles::timeoutSeconds;
    app::history_requests::pumpHistory(*app);
    EXPECT_TRUE(store().entry(handle)->pending);
    EXPECT_FALSE(store().entry(handle)->failed);

    // The superseded request's reply changes nothing; the new one's is taken.
    reply(first, candles(coinOf(again.front()), {0}));
    EXPECT_TRUE(store().entry(handle)->series->empty());
    reply(again.front(), candles(coinOf(again.front()), {1, 0}));
    EXPECT_EQ(store().entry(handle)->series->size(), 2u);
}

// A chart's series that the venue failed to give is asked for again on the tick, 5 s later.
TEST_F(ChartHistory, AFailedRequestIsAskedForAgainAfterAWait) {
    const recording_kesto::Call& call = sent.front();
    const std::string coin = coinOf(call);
    reply(call, "[]", 502);
    ASSERT_TRUE(store().entry(first)->failed);
    const auto askedAgain = [&] {
        for (const recording_kesto::Call& again : recording_kesto::callsOf(Kind::cryptoRequest))
            if (app::replies::tagOf(again.token) == 0x21u && handleOf(again) == first) return again;
        return recording_kesto::Call{};
    };
    recording_kesto::reset();
    unixNow += history::venue_candles::firstRetrySeconds - 1;
    app::lifecycle::tick(*app);
    EXPECT_EQ(askedAgain().token, 0u);
    unixNow += 1;
    app::lifecycle::tick(*app);
    const recording_kesto::Call again = askedAgain();
    ASSERT_NE(again.token, 0u);
    reply(again, candles(coin, {1, 0}));
    EXPECT_EQ(store().entry(first)->series->size(), 2u);
    EXPECT_FALSE(store().entry(first)->failed);
}

// RANGE and the interval buttons ask for the chart's new series at once, and the chart shows the
// range's period of the bars when they arrive: a day of one-minute bars, not the last 160.
TEST_F(ChartHistory, RangeAndIntervalAskAtOnceAndTheChartShowsTheRangesPeriod) {
    const auto lastHistoryRequest = [] {
        recording_kesto::Call found;
        for (const recording_kesto::Call& call : recording_kesto::callsOf(Kind::cryptoRequest))
            if (app::replies::tagOf(call.token) == 0x21u) found = call;
        return found;
    };
    recording_kesto::reset();
    ASSERT_TRUE(app::commands::execute(*app, "RANGE 1D"));
    const recording_kesto::Call minutes = lastHistoryRequest();
    ASSERT_NE(minutes.token, 0u) << "asked before the tick";
    EXPECT_THAT(minutes.text2, testing::HasSubstr(R"("interval":"1m")"));
    const app::chart_pane::PaneChart* chart = app::chart_pane::find(*app, *app->panes.bound.pane);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->state.rangeFit, std::optional<std::uint8_t>{0});

    const std::string coin = coinOf(minutes);
    const std::int64_t last = unixNow / 60 * 60;
    std::string body = "[";
    constexpr int dayAndOne = 1441;
    for (int i = dayAndOne + 500 - 1; i >= 0; --i) {
        const std::int64_t open = last - i * 60;
        if (body.size() > 1) body += ',';
        body += R"({"s":")" + coin + R"(","i":"1m","t":)" + std::to_string(open * 1000) + R"(,"T":)" +
                std::to_string((open + 60) * 1000 - 1) + R"(,"o":"1","h":"1","l":"1","c":"1","v":"1"})";
    }
    reply(minutes, body + "]");
    const history::history_store::Entry& entry = *store().entry(*chart->series);
    ASSERT_EQ(entry.series->size(), dayAndOne + 500u);
    // As the next frame binds the bars.
    app::chart_pane::PaneChart& shown = *app::chart_pane::find(*app, *app->panes.bound.pane);
    shown.state.synchronize(900, 600, entry.series);
    EXPECT_GE(shown.state.visible, dayAndOne);
    EXPECT_LT(shown.state.visible, dayAndOne + 10);

    recording_kesto::reset();
    app::actions::dispatch(*app, app::actions::range::intervals.first + 1);
    const recording_kesto::Call fiveMinutes = lastHistoryRequest();
    ASSERT_NE(fiveMinutes.token, 0u) << "the interval button asks at once too";
    EXPECT_THAT(fiveMinutes.text2, testing::HasSubstr(R"("interval":"5m")"));
}

// The last-price marker follows the security's streamed quote, and the neutral colour marks a
// quote the stream no longer keeps live.
TEST_F(ChartHistory, TheLastPriceIsTheStreamedQuote) {
    const recording_kesto::Call& call = sent.front();
    reply(call, candles(coinOf(call), {2, 1, 0}));
    app::exports::install(app.get());
    app->session.nativeReady = true;
    const workspace::PaneId pane = *app->panes.bound.pane;
    const std::size_t security = app::chart_pane::find(*app, pane)->binding->security;
    const auto frame = [&] {
        qiv_draw(ui::surface::workspace, 1440, 900);
        return app::chart_pane::find(*app, pane)->state;
    };
    EXPECT_FALSE(frame().livePrice) << "no quote yet: the last close";
    market::security_slots::SecuritySlot& slot = *app->securitySlots.at(security);
    slot.streamedPrice = 123.5;
    slot.streamed = slot.live = true;
    EXPECT_EQ(frame().livePrice, std::optional<double>{123.5});
    EXPECT_FALSE(frame().neutralLastPrice);
    slot.live = false;
    EXPECT_TRUE(frame().neutralLastPrice);
    app::exports::install(nullptr);
}

TEST_F(ChartHistory, OtherTagsOnlyRedrawAndNothingArrivesAfterShutdown) {
    recording_kesto::reset();
    app::replies::received(*app, std::uint64_t{0x22} << 56, 200, "[]");
    app::replies::received(*app, 0, 200, "[]");
    const std::vector<recording_kesto::Call> calls = recording_kesto::calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.kind, Kind::redrawAfter);
        EXPECT_EQ(call.value, 16);
    }

    const recording_kesto::Call& call = sent.front();
    const std::string coin = coinOf(call);
    app::lifecycle::shutdown(*app);
    reply(call, candles(coin, {0}));
    EXPECT_TRUE(entryOf(call).pending);
    EXPECT_TRUE(entryOf(call).series->empty());
}

TEST_F(AppTest, OfflineChartsShowSampleBarsNamedAsSuch) {
    ASSERT_TRUE(start({.offline = true}));
    EXPECT_TRUE(recording_kesto::callsOf(Kind::cryptoRequest).empty());
    const workspace::Pane* pane = app->panes.workspace->focusedPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->kind, workspace::PaneKind::chart);
    const app::chart_pane::PaneChart* chart = app::chart_pane::bind(*app, *pane);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->series);
    const auto& entry = *app->history.store->entry(*chart->series);
    EXPECT_FALSE(entry.series->empty());
    EXPECT_EQ(entry.source, market::data_source::Source::sample);
    EXPECT_EQ(app::chart_pane::sourceLabel(entry.source, false), "Sample data, not market prices");
}

} // namespace

namespace {

TEST_F(ChartHistory, SwitchingTheDataNetworkMovesChartsToTheOtherNetwork) {
    reply(sent.front(), candles(coinOf(sent.front()), {2, 1, 0}));
    const std::size_t from = recording_kesto::calls().size();
    app::quote_feed::setDataNetwork(*app, true);
    EXPECT_EQ(recording_kesto::calls().size(), from) << "the current network changes nothing";

    app::quote_feed::setDataNetwork(*app, false);
    EXPECT_EQ(store().network(), history::history_store::Network::testnet);
    std::vector<recording_kesto::Call> again;
    for (std::size_t i = from; i < recording_kesto::calls().size(); ++i)
        if (const recording_kesto::Call& call = recording_kesto::calls()[i];
            call.kind == Kind::cryptoRequest && app::replies::tagOf(call.token) == 0x21u)
            again.push_back(call);
    ASSERT_FALSE(again.empty()) << "the bound chart asks the testnet venue at once";
    EXPECT_EQ(again.front().network, 0);
    EXPECT_EQ(entryOf(again.front()).key.network, history::history_store::Network::testnet);
    for (const auto& [pane, chart] : app->charts.panes) {
        if (chart->series) {
            EXPECT_EQ(store().entry(*chart->series)->key.network, history::history_store::Network::testnet);
        }
    }
}

TEST_F(ChartHistory, ASecurityWithoutAVenueContractIsNotLeftLoading) {
    const std::optional<std::size_t> spx = app->registry.find("SPX");
    ASSERT_TRUE(spx);
    app::history_requests::select(*app, *spx);
    EXPECT_EQ(app->status.text, "NoVenueContract");
    const app::chart_pane::PaneChart* chart = app::chart_pane::boundChart(*app);
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->series);
    const chart::chart::HistoryStatus status = app::chart_pane::historyStatus(*chart, nullptr);
    EXPECT_FALSE(status.loading);
    EXPECT_FALSE(status.failed);

    // The agent reads what the chart shows.
    const app::rpc::PaneDataInfo info = app::rpc::panelDataInfo(*app);
    EXPECT_FALSE(info.loading);
    EXPECT_EQ(info.detail, "No market history for this interval and range");
}

TEST_F(ChartHistory, AComparisonRequestsItsOwnHistoryAndNoneRemovesIt) {
    const workspace::Pane* pane = app->panes.workspace->focusedPane();
    ASSERT_NE(pane, nullptr);
    recording_kesto::reset();
    ASSERT_TRUE(app::chart_pane::setComparison(*app, pane->id, " ethusd "));
    const app::chart_pane::PaneChart* chart = app::chart_pane::find(*app, pane->id);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->comparison, "ETHUSD");
    ASSERT_TRUE(chart->comparisonSeries);
    EXPECT_NE(chart->comparisonSeries, chart->series);
    EXPECT_TRUE(store().entry(*chart->comparisonSeries)->pending);

    // Written into the pane's chart object with the chart's own members, and read back.
    app::chart_pane::syncDocuments(*app);
    const json::Value* compare = pane->chart->find("compare");
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(*compare->asString(), "ETHUSD");
    EXPECT_NE(pane->chart->find("chart_type"), nullptr);

    EXPECT_EQ(app::chart_pane::setComparison(*app, pane->id, "NO SUCH"),
              base::fail(base::Error::UnknownSecurity));
    EXPECT_EQ(chart->comparison, "ETHUSD");
    ASSERT_TRUE(app::chart_pane::setComparison(*app, pane->id, "NONE"));
    EXPECT_TRUE(chart->comparison.empty());
    EXPECT_FALSE(chart->comparisonSeries);
    app::chart_pane::syncDocuments(*app);
    EXPECT_EQ(pane->chart->find("compare"), nullptr);
}

// Older pages are never asked for; the tick only opens the series of a chart whose view has come
// near its oldest bar, here one the store has not opened yet (a range no request named).
TEST_F(ChartHistory, ATickOpensTheSeriesOfAChartViewedNearItsOldestBar) {
    app::chart_pane::PaneChart& chart = *app::chart_pane::find(*app, *app->panes.bound.pane);
    const recording_kesto::Call& call =
        *std::ranges::find_if(sent, [&](const auto& c) { return handleOf(c) == *chart.series; });
    reply(call, candles(coinOf(call), {3, 2, 1, 0}));
    chart.state.synchronize(900, 600, store().entry(*chart.series)->series);
    ASSERT_FALSE(chart.state.barView().empty());
    const std::string key{app->registry.record(chart.binding->security).key};
    chart.binding->range = chart.binding->range == 8 ? 7 : 8;
    ASSERT_FALSE(store().find(key, chart.binding->range, chart.binding->interval));

    struct Case {
        const char* name;
        double first;
        bool opened;
    };
    for (const Case& c : {Case{"far from the oldest bar", chart.state.visible + 1, false},
                          Case{"within a view of the oldest bar", chart.state.visible, true}}) {
        SCOPED_TRACE(c.name);
        chart.state.first = c.first;
        recording_kesto::reset();
        app::lifecycle::tick(*app);
        EXPECT_EQ(store().find(key, chart.binding->range, chart.binding->interval).has_value(), c.opened);
        EXPECT_FALSE(app::history_requests::requestOlderFor(*app, *app->panes.bound.pane));
        for (const recording_kesto::Call& request : recording_kesto::callsOf(Kind::cryptoRequest))
            EXPECT_NE(app::replies::tagOf(request.token), 0x21u) << "nothing is asked for";
    }
}

} // namespace

namespace {

TEST_F(AppTest, TheCandleDatabaseIsOwnerOnly) {
    const std::filesystem::path database = dataFile("history.sqlite3");
    writeFile(database, "");
    std::filesystem::permissions(
        database, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    ASSERT_TRUE(start({.offline = true}));
    for (const char* name : {"history.sqlite3", "history.sqlite3-wal", "history.sqlite3-shm"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = dataFile(name);
        if (!std::filesystem::exists(file)) continue;
        const auto perms = std::filesystem::status(file).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
    }
}

} // namespace
