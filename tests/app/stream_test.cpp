// The public market stream as the running application drives it: opened at start-up, subscribed
// once open, its messages reaching the security slots and the candle series, its failures shown,
// and a silent stream closed and opened again after its backoff.
#include "app/app_fixture.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/markets/quote_feed.hpp"
#include "boundary/qiv.h"
#include "market/request_token.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

namespace {

using app_test::unixNow;
using recording_kesto::Kind;
using testing::Contains;
using testing::HasSubstr;

constexpr std::int32_t opened = 1;
constexpr std::int32_t message = 2;
constexpr std::int32_t closed = 3;
constexpr std::int64_t day = 86400;

class Stream : public app_test::RunningApp {
protected:
    std::uint64_t mainStream() {
        std::uint64_t id = 0;
        for (const auto& call : recording_kesto::callsOf(Kind::streamOpen))
            if (market::request_token::tagOf(call.token) == market::request_token::TokenTag::publicStream)
                id = call.token;
        return id;
    }
    void event(std::uint64_t id, std::int32_t kind, std::string_view text = {}) {
        qiv_stream_received(id, kind, text.data(), text.size());
    }
    std::vector<std::string> sent() {
        std::vector<std::string> texts;
        for (const auto& call : recording_kesto::callsOf(Kind::streamSend)) texts.push_back(call.text);
        return texts;
    }
    std::size_t security(std::string_view key) { return *app->registry.find(key); }
    const market::security_slots::SecuritySlot& slot(std::string_view key) {
        return *app->securitySlots.at(security(key));
    }
};

TEST_F(Stream, OpensAtStartUpAndSubscribesWhenOpen) {
    const std::uint64_t id = mainStream();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(market::request_token::tagOf(id), market::request_token::TokenTag::publicStream);
    EXPECT_EQ(recording_kesto::callsOf(Kind::streamOpen).back().text, "wss://api.hyperliquid.xyz/ws");
    EXPECT_TRUE(sent().empty()) << "nothing is sent before the stream is open";

    event(id, opened);
    EXPECT_TRUE(app->indicators.mainStreamOpen);
    const std::vector<std::string> texts = sent();
    EXPECT_THAT(texts, Contains(R"({"method":"subscribe","subscription":{"type":"fastAssetCtxs"}})"));
    // The watchlist streams daily candles; the default chart pane's security also its trades and book.
    EXPECT_THAT(
        texts,
        Contains(R"({"method":"subscribe","subscription":{"type":"candle","coin":"BTC","interval":"1d"}})"));
    EXPECT_THAT(texts,
                Contains(R"({"method":"subscribe","subscription":{"type":"trades","coin":"xyz:AAPL"}})"));
    EXPECT_THAT(texts, Contains(R"({"method":"subscribe","subscription":{"type":"bbo","coin":"xyz:AAPL"}})"));
}

TEST_F(Stream, AssetContextsQuoteTheirSecurity) {
    const std::uint64_t id = mainStream();
    event(id, opened);
    recording_kesto::reset();
    event(
        id, message,
        R"({"channel":"activeAssetCtx","data":{"coin":"BTC","ctx":{"markPx":"85000.5","prevDayPx":"84000","funding":"0.0000125","openInterest":"10","dayNtlVlm":"100"}}})");
    EXPECT_EQ(slot("BTCUSD").streamedPrice, 85000.5);
    EXPECT_EQ(slot("BTCUSD").previousDayPrice, 84000);
    EXPECT_THAT(app::quote_feed::quoteDetail(*app, security("BTCUSD")), HasSubstr("streaming"));
    EXPECT_EQ(recording_kesto::callsOf(Kind::redrawAfter).size(), 1u) << "one coalesced redraw";

    unixNow += 16;
    EXPECT_THAT(app::quote_feed::quoteDetail(*app, security("BTCUSD")), HasSubstr("waiting / stale"));
}

TEST_F(Stream, StreamedCandleBecomesTheSeriesLastBar) {
    const std::uint64_t id = mainStream();
    event(id, opened);
    const std::int64_t today = unixNow / day * day;
    const std::string candle =
        R"({"channel":"candle","data":{"t":)" + std::to_string(today * 1000) + R"(,"T":)" +
        std::to_string((today + day) * 1000 - 1) +
        R"(,"s":"BTC","i":"1d","o":"85000","c":"85100","h":"85200","l":"84900","v":"3","n":9}})";
    event(id, message, candle);
    const history::history_store::Store& store = *app->history.store;
    bool found = false;
    for (std::size_t handle = 0; handle < store.size(); ++handle) {
        const history::history_store::Entry& entry = *store.entry(handle);
        if (entry.key.text != "BTCUSD" || entry.key.timeframe != market::market_types::Timeframe::d1)
            continue;
        ASSERT_FALSE(entry.series->bars.empty());
        EXPECT_EQ(entry.series->bars.back().time, today);
        EXPECT_EQ(entry.series->bars.back().close, 85100);
        found = true;
    }
    EXPECT_TRUE(found);
}

// A streamed candle marks the charts showing its series with the merge's media time; a chart of
// another bar duration is not marked, and the merge time is published only while the feed drains.
TEST_F(Stream, StreamedCandleMarksTheChartsOfItsSeries) {
    std::vector<workspace::PaneId> charts;
    for (const workspace::Pane& pane : ws().panes())
        if (pane.kind == workspace::PaneKind::chart) charts.push_back(pane.id);
    charts.push_back(*ws().add(workspace::PaneKind::chart, "BTCUSD", workspace::DockZone::right));
    ASSERT_GE(charts.size(), 2u);
    for (const workspace::PaneId id : charts) ASSERT_TRUE(ws().setSymbol(id, "BTCUSD"));
    ws().pane(charts[0])->interval = market::market_types::Timeframe::d1;
    ws().pane(charts[1])->interval = market::market_types::Timeframe::h1;
    for (const workspace::PaneId id : charts) ASSERT_TRUE(app::chart_pane::bind(*app, *ws().pane(id)));

    const std::uint64_t id = mainStream();
    event(id, opened);
    app_test::mediaNow = 1234.5;
    const std::int64_t today = unixNow / day * day;
    event(id, message,
          R"({"channel":"candle","data":{"t":)" + std::to_string(today * 1000) + R"(,"T":)" +
              std::to_string((today + day) * 1000 - 1) +
              R"(,"s":"BTC","i":"1d","o":"85000","c":"85100","h":"85200","l":"84900","v":"3","n":9}})");

    const std::optional<chart::chart::LiveUpdate>& mark =
        app::chart_pane::find(*app, charts[0])->state.liveUpdate;
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->security, security("BTCUSD"));
    EXPECT_EQ(mark->barSeconds, day);
    EXPECT_EQ(mark->rangeIndex, ws().pane(charts[0])->range);
    EXPECT_EQ(mark->mediaTime, 1234.5);
    EXPECT_FALSE(app::chart_pane::find(*app, charts[1])->state.liveUpdate);
    EXPECT_FALSE(app->history.streamMerge);
}

TEST_F(Stream, SparklineTakesTheDailyClosesWhenTheirSeriesChanges) {
    const std::uint64_t id = mainStream();
    event(id, opened);
    const std::int64_t today = unixNow / day * day;
    const auto candle = [&](std::string_view close) {
        return R"({"channel":"candle","data":{"t":)" + std::to_string(today * 1000) + R"(,"T":)" +
               std::to_string((today + day) * 1000 - 1) + R"(,"s":"BTC","i":"1d","o":"85000","c":")" +
               std::string{close} + R"(","h":"86000","l":"84000","v":"3","n":9}})";
    };
    event(id, message, candle("85100"));
    market::security_slots::SecuritySlot& btc = *app->securitySlots.at(security("BTCUSD"));
    ASSERT_GT(btc.sparklineCount, 0u);
    EXPECT_EQ(btc.sparkline[btc.sparklineCount - 1], 85100);

    // A drain with no change to the series leaves the sparkline as it is.
    btc.sparkline[btc.sparklineCount - 1] = 1;
    event(id, message, R"({"channel":"pong"})");
    EXPECT_EQ(btc.sparkline[btc.sparklineCount - 1], 1);

    event(id, message, candle("85300"));
    EXPECT_EQ(btc.sparkline[btc.sparklineCount - 1], 85300);
}

TEST_F(Stream, ShowsWhatAMessageBreaks) {
    const std::uint64_t id = mainStream();
    event(id, opened);
    const std::pair<std::string, std::string_view> cases[] = {
        {"{", "UnexpectedEndOfInput"},
        {R"({"channel":"error","data":"Invalid subscription"})", "VenueSubscriptionRejected"},
        {R"({"channel":"trades","data":[{"coin":"xyz:AAPL","side":"S","px":"1","sz":"1","time":1,"tid":1}]})",
         "InvalidFlowTrade"},
        {R"({"channel":"l2Book","data":{"coin":"xyz:AAPL","time":1,"levels":[[],[]],"fast":true}})",
         "FastBookOnFullDepthLane"},
        {std::string(2 * 1024 * 1024 + 1, ' '), "StreamPacketTooLarge"},
    };
    for (const auto& [text, error] : cases) {
        app->status.clear();
        event(id, message, text);
        EXPECT_EQ(app->status.text, error) << text.substr(0, 80);
        EXPECT_TRUE(app->indicators.mainStreamOpen) << "a bad message keeps the stream";
    }
}

TEST_F(Stream, SilentOrClosedStreamReopensAfterItsBackoff) {
    const std::uint64_t first = mainStream();
    event(first, opened);
    recording_kesto::reset();

    unixNow += market::public_stream::silenceSeconds;
    qiv_tick();
    std::vector<std::uint64_t> closedIds;
    for (const auto& call : recording_kesto::callsOf(Kind::streamClose)) closedIds.push_back(call.token);
    EXPECT_THAT(closedIds, Contains(first));
    EXPECT_FALSE(app->indicators.mainStreamOpen);
    EXPECT_TRUE(recording_kesto::callsOf(Kind::streamOpen).empty()) << "not before the backoff";

    unixNow += 1;
    qiv_tick();
    const std::uint64_t second = mainStream();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    event(second, opened);
    EXPECT_THAT(sent(),
                Contains(R"({"method":"subscribe","subscription":{"type":"trades","coin":"xyz:AAPL"}})"));

    // An event of the replaced stream changes nothing; a stream that fails again before it opens
    // waits twice as long.
    event(first, closed, "gone");
    EXPECT_TRUE(app->indicators.mainStreamOpen);
    event(second, closed, "reset by peer");
    unixNow += 1;
    qiv_tick();
    const std::uint64_t third = mainStream();
    EXPECT_NE(third, second);
    event(third, closed, "refused");
    recording_kesto::reset();
    unixNow += 1;
    qiv_tick();
    EXPECT_EQ(mainStream(), 0u);
    unixNow += 1;
    qiv_tick();
    EXPECT_NE(mainStream(), 0u);
}

TEST_F(Stream, CryptoVenueStreamEventsAreNotThePublicStreams) {
    const std::uint64_t venue = std::uint64_t{0x77} << 56 | 1;
    event(venue, opened);
    event(venue, message, "{");
    EXPECT_FALSE(app->indicators.mainStreamOpen);
    EXPECT_TRUE(app->status.text.empty());
}

TEST(StreamOffline, OpensNothing) {
    recording_kesto::reset();
    app::App app;
    ASSERT_TRUE(app::lifecycle::startUp(app, {.offline = true}));
    EXPECT_TRUE(recording_kesto::callsOf(Kind::streamOpen).empty());
}

} // namespace
