#include "controller_fixture.hpp"

#include "app/crypto/venue_stream.hpp"
#include "app/crypto/venue_stream_account.hpp"

#include "support/fixtures.hpp"
#include "json/write.hpp"

#include <gmock/gmock.h>

#include <sstream>

namespace {

namespace crypto = app::crypto::crypto;
namespace stream = app::crypto::venue_stream;
using base::Error;
using recording_kesto::Kind;
using testing::ElementsAre;

constexpr double startMedia = 100;
constexpr std::uint64_t wallStart = 1'791'278'878'126;

class VenueStream : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        recording_kesto::cryptoKeys()[{0, 0}] = "0x" + std::string(40, 'a');
        recording_kesto::cryptoKeys()[{2, 0}] = "0x" + std::string(40, 'a');
        start(true);
        c().offline = false;
        c().held_clock = trading::order_review::Clock{.media = startMedia, .wall_ms = wallStart};
    }

    void markets(std::initializer_list<std::string_view> names, std::string_view selected) {
        c().market_data.markets.clear();
        for (const std::string_view name : names) {
            trading::crypto_model::Market market;
            market.name = *trading::order_journal::Text<96>::from(name);
            market.active = true;
            c().market_data.markets.push_back(market);
            if (name == selected) c().market_data.selected = c().market_data.markets.size() - 1;
        }
        c().selected_market = *trading::order_journal::Text<96>::from(selected);
    }

    void own(std::string_view address) { ASSERT_TRUE(crypto::acceptOwner(c(), address)); }

    // Opens a stream and reports it opened; the messages sent so far are forgotten.
    std::uint64_t connect() {
        stream::openStream(c(), clock().media);
        const std::uint64_t token = c().stream.token;
        event(1, "");
        recording_kesto::reset();
        return token;
    }

    void event(std::int32_t kind, std::string_view payload) {
        stream::received(c(), c().stream.token, kind, payload);
    }
    void message(std::string_view text) { event(2, text); }

    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const auto& call : recording_kesto::calls())
            if (call.kind == Kind::streamSend) out.push_back(call.text);
        return out;
    }

    static std::vector<std::string> rowIds(const std::optional<json::Value>& rows, std::string_view key) {
        std::vector<std::string> out;
        if (rows && rows->asArray())
            for (const json::Value& row : *rows->asArray()) out.push_back(stream::rowId(row, key));
        return out;
    }

    const std::string owner = "0x" + std::string(40, 'b');
};

// ---- Lifecycle ---------------------------------------------------------------------------------

TEST_F(VenueStream, EventsOfAnotherTokenOrKindChangeNothing) {
    markets({"BTC"}, "BTC");
    const std::uint64_t token = connect();
    const std::uint64_t stale = (std::uint64_t{0x77} << 56) | 999;
    clock().media = 130;
    stream::received(c(), stale, 3, "gone");
    event(5, "{}");
    EXPECT_TRUE(c().stream.connected);
    EXPECT_EQ(c().stream.token, token);
    EXPECT_EQ(c().stream.last_message, 100);
    EXPECT_EQ(count(Kind::streamClose), 0u);
}

TEST_F(VenueStream, ClosingShowsAPrintableReason) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string(300, 'r'), std::string(255, 'r')},
        {"socket\x01reset", "reconnecting"},
        {"", "reconnecting"},
        {"\xc3", "reconnecting"},
        {"remote closed", "remote closed"},
    };
    markets({"BTC"}, "BTC");
    for (const auto& [reason, shown] : cases) {
        connect();
        event(3, reason);
        EXPECT_EQ(c().status, std::string{stream::disconnected} + shown);
        EXPECT_EQ(c().stream.token, 0u);
        EXPECT_FALSE(c().stream.connected);
    }
}

TEST_F(VenueStream, FailuresBackOffUpToThirtySecondsAndAnOpenResets) {
    markets({"BTC"}, "BTC");
    std::vector<double> waits;
    for (int i = 0; i < 7; ++i) {
        stream::tickStream(c(), clock().media);
        ASSERT_NE(c().stream.token, 0u) << i;
        event(3, "refused");
        waits.push_back(c().stream.next_reconnect - clock().media);
        clock().media = c().stream.next_reconnect;
    }
    EXPECT_THAT(waits, ElementsAre(1, 2, 4, 8, 16, 30, 30));
    stream::tickStream(c(), clock().media);
    event(1, "");
    EXPECT_EQ(c().stream.reconnect_delay, 1);
}

TEST_F(VenueStream, SilenceEndsAStreamAfterFiftySeconds) {
    markets({"BTC"}, "BTC");
    stream::tickStream(c(), clock().media);
    const std::uint64_t neverOpened = c().stream.token;
    stream::tickStream(c(), clock().media + 50);
    EXPECT_EQ(c().stream.token, neverOpened);
    stream::tickStream(c(), clock().media + 50.1);
    EXPECT_EQ(count(Kind::streamClose), 1u);
    EXPECT_EQ(c().stream.token, 0u);
    stream::tickStream(c(), clock().media + 51.1);
    EXPECT_NE(c().stream.token, 0u);
    EXPECT_NE(c().stream.token, neverOpened);
}

TEST_F(VenueStream, OpensOnlyOnlineWithASelectedMarket) {
    stream::tickStream(c(), clock().media);
    EXPECT_EQ(count(Kind::streamOpen), 0u);
    markets({"BTC"}, "BTC");
    c().offline = true;
    stream::tickStream(c(), clock().media);
    EXPECT_EQ(count(Kind::streamOpen), 0u);
    c().offline = false;
    stream::tickStream(c(), clock().media);
    ASSERT_EQ(count(Kind::streamOpen), 1u);
    EXPECT_EQ(recording_kesto::calls().back().text, "wss://api.hyperliquid-testnet.xyz/ws");
    EXPECT_EQ(recording_kesto::calls().back().token >> 56, 0x77u);
}

TEST_F(VenueStream, KeepsTheHyperliquidStreamAliveEveryTwentySeconds) {
    markets({"BTC"}, "BTC");
    connect();
    message(R"({"channel":"pong"})");
    stream::tickStream(c(), clock().media + 19.9);
    stream::tickStream(c(), clock().media + 20);
    EXPECT_THAT(sent(), ElementsAre(R"({"method":"ping"})"));
}

// ---- Subscriptions ----------------------------------------------------------------------------

TEST_F(VenueStream, HyperliquidSubscriptionsFollowTheMarketAndTheOwner) {
    markets({"xyz:AAPL"}, "xyz:AAPL");
    own(owner);
    stream::openStream(c(), clock().media);
    event(1, "");
    const std::string u = R"("user":")" + owner + "\"";
    const std::vector<std::string> expected = {
        R"({"method":"subscribe","subscription":{"type":"l2Book","coin":"xyz:AAPL","fast":true}})",
        R"({"method":"subscribe","subscription":{"type":"bbo","coin":"xyz:AAPL"}})",
        R"({"method":"subscribe","subscription":{"type":"trades","coin":"xyz:AAPL"}})",
        R"({"method":"subscribe","subscription":{"type":"candle","coin":"xyz:AAPL","interval":"5m"}})",
        R"({"method":"subscribe","subscription":{"type":"activeAssetCtx","coin":"xyz:AAPL"}})",
        R"({"method":"subscribe","subscription":{"type":"webData3",)" + u + "}}",
        R"({"method":"subscribe","subscription":{"type":"spotState",)" + u + "}}",
        R"({"method":"subscribe","subscription":{"type":"clearinghouseState",)" + u + R"(,"dex":"xyz"}})",
        R"({"method":"subscribe","subscription":{"type":"openOrders",)" + u + R"(,"dex":"xyz"}})",
        R"({"method":"subscribe","subscription":{"type":"orderUpdates",)" + u + "}}",
        R"({"method":"subscribe","subscription":{"type":"userFills",)" + u + R"(,"aggregateByTime":false}})"};
    EXPECT_EQ(sent(), expected);
}

TEST_F(VenueStream, WithoutASelectedMarketNothingIsSubscribed) {
    markets({"BTC"}, "BTC");
    stream::openStream(c(), clock().media);
    c().selected_market.reset();
    event(1, "");
    EXPECT_TRUE(sent().empty());
}

TEST_F(VenueStream, PositionsAndTheSelectionAreTickersOnce) {
    markets({"BTC", "ETH"}, "BTC");
    c().portfolio.account = *json::parse(
        R"({"assetPositions":[{"position":{"coin":"ETH"}},{"position":{"coin":"BTC"}},{"position":{"coin":"ETH"}}],"marginSummary":{}})");
    connect();
    ASSERT_TRUE(stream::syncTickers(c()));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(c().stream.tickers.slots.size(), 2u);
    c().portfolio.account = *json::parse(R"({"assetPositions":[],"marginSummary":{}})");
    ASSERT_TRUE(stream::syncTickers(c()));
    EXPECT_THAT(
        sent(),
        ElementsAre(R"({"method":"unsubscribe","subscription":{"type":"activeAssetCtx","coin":"ETH"}})"));
}

// ---- Hyperliquid market channels, from recorded frames -------------------------------------------

TEST_F(VenueStream, RecordedFramesFeedTheSelectedMarket) {
    const auto frames = test_support::fixtureText("hyperliquid/ws/frames_2026.jsonl");
    if (!frames) FAIL() << "the recorded frames are missing from the fixtures";
    markets({"BTC"}, "BTC");
    // After the recorded frames, and the owner of the recorded fill.
    clock().wall_ms = 1'791'281'010'000;
    own("0x000000000000000000000000000000000000000a");
    connect();
    std::istringstream lines{*frames};
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) message(line);
    EXPECT_GT(c().book.bidCount, 0u);
    EXPECT_NE(c().book.venueTime, 0u);
    ASSERT_EQ(c().stream.trades.size(), 2u);
    EXPECT_TRUE(c().stream.trades[1].buy);
    EXPECT_EQ(c().stream.trades[1].price, 85827.0);
    ASSERT_FALSE(c().market_data.candles.empty());
    const auto& btc = c().market_data.markets[0];
    EXPECT_EQ(btc.mark, 85814.0);
    EXPECT_EQ(btc.index, 85828.0);
    EXPECT_NEAR(btc.changePercent, (85814.0 / 85840.0 - 1) * 100, 1e-9);
    EXPECT_EQ(c().stream.ticker_updates, 1u);
    // The owner's fill applies; the order updates are of a spot coin and of another dex, and the
    // spot state is another user's.
    EXPECT_FALSE(c().portfolio.open_orders);
    EXPECT_FALSE(c().portfolio.spot);
    EXPECT_THAT(rowIds(c().portfolio.fills, "tid"), ElementsAre("669583051366496"));
    ASSERT_EQ(c().stream.events.count, 1u);
    EXPECT_EQ(c().stream.events.events[0].id.view(), "BTC:1791280942711:669583051366496");
}

TEST_F(VenueStream, ABookOfAnotherCoinIsDroppedWithoutARedraw) {
    markets({"BTC"}, "BTC");
    connect();
    message(
        R"({"channel":"l2Book","data":{"coin":"ETH","time":5,"levels":[[{"px":"1","sz":"1","n":1}],[]]}})");
    EXPECT_EQ(count(Kind::redrawAfter), 0u);
    EXPECT_EQ(c().book.bidCount, 0u);
    message("not json");
    message(R"({"channel":"somethingElse"})");
    EXPECT_EQ(count(Kind::redrawAfter), 1u);
}

TEST_F(VenueStream, RecentTradesKeepTheNewestThirtyTwoInOrder) {
    markets({"BTC"}, "BTC");
    connect();
    for (const int time : {5, 7, 6})
        message(R"({"channel":"trades","data":[{"px":"1","sz":"2","side":"A","time":)" +
                std::to_string(time) + "}]}");
    ASSERT_EQ(c().stream.trades.size(), 2u);
    EXPECT_EQ(c().stream.trades[0].time, 7u);
    EXPECT_EQ(c().stream.trades[1].time, 5u);
    message(R"({"channel":"trades","data":[{"px":"x","sz":"2","time":9},{"px":"1","sz":"2","time":"7"}]})");
    EXPECT_EQ(c().stream.trades.size(), 3u);
    for (int time = 10; time < 40; ++time)
        message(R"({"channel":"trades","data":[{"px":1,"sz":2,"time":)" + std::to_string(time) + "}]}");
    ASSERT_EQ(c().stream.trades.size(), 32u);
    EXPECT_EQ(c().stream.trades.back().time, 7u);
}

// ---- Hyperliquid account channels -----------------------------------------------------------------

class HyperliquidAccount : public VenueStream {
protected:
    void SetUp() override {
        VenueStream::SetUp();
        markets({"BTC", "ETH", "xyz:AAPL"}, "BTC");
        own(owner);
        connect();
    }

    void order(std::string_view coin, std::uint64_t oid, std::string_view status, std::uint64_t time) {
        const std::string text = R"({"channel":"orderUpdates","data":[{"order":{"coin":")" +
                                 std::string{coin} + R"(","oid":)" + std::to_string(oid) + R"(},"status":")" +
                                 std::string{status} + R"(","statusTimestamp":)" + std::to_string(time) +
                                 "}]}";
        message(text);
    }

    std::vector<std::string> openOrders() { return rowIds(c().portfolio.open_orders, "oid"); }
};

TEST_F(HyperliquidAccount, OrderEventsMergeRowsOnceAndNeverAfterTheEnd) {
    order("BTC", 1, "open", 10);
    order("ETH", 2, "open", 11);
    EXPECT_THAT(openOrders(), ElementsAre("2", "1"));
    order("BTC", 1, "open", 12);
    EXPECT_THAT(openOrders(), ElementsAre("2", "1"));
    order("BTC", 1, "open", 12);
    EXPECT_EQ(c().event_counters[stream::counter::orders], 3u);
    order("BTC", 1, "filled", 13);
    EXPECT_THAT(openOrders(), ElementsAre("2"));
    order("BTC", 1, "open", 14);
    EXPECT_THAT(openOrders(), ElementsAre("2"));
    order("ETH", 2, "triggered", 15);
    EXPECT_TRUE(openOrders().empty());
    EXPECT_EQ(c().stream.events.count, 5u);
    EXPECT_EQ(c().stream.latest_order_ms, 15u);
    EXPECT_TRUE(c().portfolio.refresh_soon);
}

TEST_F(HyperliquidAccount, OnlyKnownStatusesOfTradedContractsApply) {
    const std::string longStatus = "open" + std::string(60, 'x');
    const std::tuple<std::string_view, std::string_view, std::uint64_t, bool> cases[] = {
        {"@107", "open", 10, false},
        {"PURR/USDC", "open", 10, false},
        {"xyz:AAPL", "open", 10, false},
        {"BTC", longStatus, 10, false},
        {"BTC", "pending", 10, false},
        {"BTC", "open", wallStart + 1001, false},
        {"BTC", "open", wallStart + 1000, true},
        {"BTC", "marginCanceled", wallStart + 1001 - 1, true},
        {"BTC", "perpMarginRejected", wallStart + 1000, true},
    };
    std::uint64_t oid = 100;
    for (const auto& [coin, status, time, applied] : cases) {
        const auto before = c().event_counters[stream::counter::orders];
        order(coin, ++oid, status, time);
        EXPECT_EQ(c().event_counters[stream::counter::orders] - before, applied ? 1u : 0u)
            << coin << " " << status;
    }
    EXPECT_THAT(openOrders(), ElementsAre("107"));
}

TEST_F(HyperliquidAccount, FillsSortNewestFirstAndKeepTwoHundredFiftySix) {
    message(
        R"({"channel":"userFills","data":{"user":")" + owner +
        R"(","fills":[{"coin":"ETH","time":9,"tid":1},{"coin":"BTC","time":9,"tid":2},{"coin":"BTC","time":5,"tid":3}]}})");
    EXPECT_THAT(rowIds(c().portfolio.fills, "tid"), ElementsAre("2", "1", "3"));
    std::string fills;
    for (int i = 0; i < 300; ++i)
        fills += (i ? "," : "") + std::string{R"({"coin":"BTC","time":)"} + std::to_string(100 + i) +
                 R"(,"tid":)" + std::to_string(1000 + i) + "}";
    message(R"({"channel":"userFills","data":{"user":")" + owner + R"(","fills":[)" + fills + "]}}");
    const auto ids = rowIds(c().portfolio.fills, "tid");
    ASSERT_EQ(ids.size(), 256u);
    EXPECT_EQ(ids.front(), "1299");
    EXPECT_EQ(ids.back(), "1044");
    // Another user's fills are not this account's.
    message(R"({"channel":"userFills","data":{"user":"0x1","fills":[{"coin":"BTC","time":999,"tid":7}]}})");
    EXPECT_EQ(rowIds(c().portfolio.fills, "tid").front(), "1299");
}

TEST_F(HyperliquidAccount, StreamedAccountSnapshotsMustNotGoBackInTime) {
    const auto snapshot = [&](std::string_view time) {
        message(R"({"channel":"clearinghouseState","data":{"user":")" + owner +
                R"(","dex":"","clearinghouseState":{"assetPositions":[],"marginSummary":{},"n":")" +
                std::string{time} + "\"" + (time.empty() ? std::string{} : ",\"time\":" + std::string{time}) +
                "}}}");
        return std::string{json::memberText(*c().portfolio.account, "n")};
    };
    EXPECT_EQ(snapshot("2000"), "2000");
    EXPECT_EQ(snapshot("1999"), "2000");
    EXPECT_EQ(snapshot("2000"), "2000");
    EXPECT_EQ(snapshot(""), "");
    EXPECT_EQ(c().event_counters[stream::counter::account], 3u);
}

TEST_F(HyperliquidAccount, TheAccountModeIsLearnedOnce) {
    const auto webData = [&](std::string_view abstraction) {
        message(R"({"channel":"webData3","data":{"userState":{"user":")" + owner +
                R"(","serverTime":5,"abstraction":)" + std::string{abstraction} + "}}}");
    };
    webData(R"("UnifiedAccount")");
    EXPECT_EQ(c().status, "InvalidAccountMode");
    EXPECT_TRUE(c().stream.account_mode_subscribed);
    webData("null");
    EXPECT_EQ(c().portfolio.account_mode, 1);
    EXPECT_FALSE(c().stream.account_mode_subscribed);
    EXPECT_THAT(sent(), ElementsAre(R"({"method":"unsubscribe","subscription":{"type":"webData3","user":")" +
                                    owner + "\"}}"));
    webData(R"("portfolioMargin")");
    EXPECT_EQ(c().portfolio.account_mode, 1);
}

TEST(AccountMode, NamesAreExact) {
    const std::pair<std::string_view, std::optional<std::uint8_t>> cases[] = {
        {"null", 1},
        {R"("disabled")", 0},
        {R"("dexAbstraction")", 2},
        {R"("unifiedAccount")", 3},
        {R"("portfolioMargin")", 4},
        {R"("Default")", std::nullopt},
        {R"("")", std::nullopt},
        {"3", std::nullopt},
    };
    for (const auto& [text, mode] : cases) {
        const auto parsed = stream::parseAccountMode(*json::parse(text));
        EXPECT_EQ(parsed ? std::optional<std::uint8_t>{*parsed} : std::nullopt, mode) << text;
    }
}

TEST_F(HyperliquidAccount, SharedCollateralIsTheOneSpotBalanceOfTheCollateralToken) {
    const struct {
        std::string_view balances;
        std::string_view coin;
    } cases[] = {
        {R"([{"coin":"HYPE","token":150,"total":"3","hold":"0"},{"coin":"USDC","token":0,"total":"10","hold":"1"}])",
         "USDC"},
        {R"([{"coin":"USDC","token":"0","total":10,"hold":0}])", "USDC"},
        {R"([{"coin":"USDC","token":0,"total":"10","hold":"1"},{"coin":"USDX","token":0,"total":"1","hold":"0"}])",
         ""},
        {R"([{"token":0,"total":"10","hold":"1"}])", ""},
        {R"([{"coin":"USDC","token":0,"total":"ten","hold":"1"}])", ""},
        {R"([{"coin":"HYPE","token":150,"total":"3","hold":"0"}])", ""},
    };
    c().portfolio.account_mode = 3;
    c().portfolio.collateral_token = 0;
    for (const auto& k : cases) {
        c().portfolio.spot = *json::parse(R"({"balances":)" + std::string{k.balances} + "}");
        const json::Value* balance = stream::collateralBalance(c());
        EXPECT_EQ(balance ? json::memberText(*balance, "coin") : "", k.coin) << k.balances;
    }
    c().portfolio.spot = *json::parse(R"({"balances":[{"coin":"USDC","token":0,"total":"10","hold":"1"}]})");
    ASSERT_TRUE(stream::collateralBalance(c()));
    c().portfolio.account_mode = 1;
    EXPECT_FALSE(stream::collateralBalance(c())) << "the default mode keeps its own margin";
    c().portfolio.account_mode = 4;
    c().portfolio.collateral_token.reset();
    EXPECT_FALSE(stream::collateralBalance(c())) << "without a known token";
}

TEST_F(HyperliquidAccount, EventsBetweenStreamsAreNotApplied) {
    stream::closeStream(c());
    order("BTC", 1, "open", 10);
    EXPECT_TRUE(openOrders().empty());
    connect();
    order("BTC", 1, "open", 10);
    EXPECT_THAT(openOrders(), ElementsAre("1"));
}

// ---- Derive ------------------------------------------------------------------------------------------

class Derive : public VenueStream {
protected:
    void SetUp() override {
        VenueStream::SetUp();
        c().venue = trading::order_journal::Venue::derive;
        markets({"ETH-PERP", "ETH-20270326-3000-C", "ETH-20270326-3200-C"}, "ETH-PERP");
        own(owner);
        ASSERT_TRUE(crypto::currentScope(c()).subaccount.set("42"));
        c().agent = *trading::order_journal::Address::from("0x" + std::string(40, 'a'));
        c().agent_verified = true;
        stream::openStream(c(), clock().media);
        event(1, "");
    }
};

TEST_F(Derive, OpeningSubscribesTheBookAndLogsIn) {
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0],
              R"({"id":1,"method":"subscribe","params":{"channels":["orderbook.ETH-PERP.1.20"]}})");
    EXPECT_EQ(messages[1],
              R"({"id":12,"method":"subscribe","params":{"channels":["ticker_slim.ETH-PERP.100"]}})");
    const json::Value login = *json::parse(messages[2]);
    EXPECT_EQ(json::memberText(login, "method"), "public/login");
    EXPECT_EQ(json::memberText(json::memberOrNull(login, "params"), "wallet"), owner);
    const auto& calls = recording_kesto::calls();
    const auto opened = std::find_if(calls.begin(), calls.end(),
                                     [](const auto& call) { return call.kind == Kind::streamOpen; });
    ASSERT_NE(opened, calls.end());
    EXPECT_EQ(opened->text, "wss://testnet.api.derive.xyz/v3/ws");
    EXPECT_EQ(c().stream.login_stream, c().stream.token);
    recording_kesto::reset();
    ASSERT_TRUE(stream::loginStream(c()));
    EXPECT_TRUE(sent().empty());
}

TEST_F(Derive, RejectedSubscriptionsCloseTheStream) {
    const std::pair<std::string_view, bool> cases[] = {
        {R"({"id":13,"result":{"status":{"ticker_slim.X.100":"not subscribed"}}})", false},
        {R"({"id":12,"result":{"status":{"ticker_slim.X.100":"ok","b":"already subscribed"}}})", false},
        {R"({"id":12,"result":{"status":{"ticker_slim.X.100":"not subscribed"}}})", true},
        {R"({"id":"12","result":{"status":{"a":"denied"}}})", true},
        {R"({"id":1,"error":{"code":1}})", true},
        {R"({"id":91,"result":{"status":{"a":3}}})", true},
        {R"({"id":14,"error":{"code":1}})", false},
    };
    for (const auto& [reply, closes] : cases) {
        if (c().stream.token == 0) {
            stream::openStream(c(), clock().media);
            event(1, "");
        }
        c().status.clear();
        message(reply);
        EXPECT_EQ(c().stream.token == 0, closes) << reply;
        EXPECT_EQ(c().status, closes ? stream::subscriptionRejected : "") << reply;
    }
}

TEST_F(Derive, ASuccessfulLoginSubscribesThePrivateChannels) {
    recording_kesto::reset();
    message(R"({"id":90,"result":{}})");
    EXPECT_THAT(
        sent(),
        ElementsAre(
            R"({"id":91,"method":"subscribe","params":{"channels":["42.orders","42.trades","42.balances"]}})"));
    EXPECT_TRUE(c().stream.refresh_trigger);
}

TEST_F(Derive, ALoginReplyNeedsASubaccountAndASentLogin) {
    for (const std::string_view subaccount : {"0", "abc"}) {
        recording_kesto::reset();
        crypto::currentScope(c()).subaccount = *trading::order_journal::Text<24>::from(subaccount);
        message(R"({"id":90,"result":{}})");
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(c().status, "ExplicitSubaccountRequired");
    }
    crypto::currentScope(c()).subaccount = *trading::order_journal::Text<24>::from("42");
    message(R"({"id":90,"error":{"code":1}})");
    EXPECT_EQ(c().status, "VenueStreamAuthenticationFailed");
    EXPECT_EQ(c().stream.login_stream, 0u);
    EXPECT_FALSE(c().agent_verified);
    c().status.clear();
    message(R"({"id":90,"error":{"code":1}})");
    EXPECT_EQ(c().status, "");
}

TEST_F(Derive, PrivateChannelsApplyEventsAndAskForOneRefreshASecond) {
    c().stream.refresh_trigger = false;
    message(
        R"({"params":{"channel":"42.orders","data":[{"instrument_name":"ETH-PERP","subaccount_id":42,"order_id":"a","order_status":"open","last_update_timestamp":10},{"instrument_name":"ETH-PERP","subaccount_id":7,"order_id":"b","order_status":"open","last_update_timestamp":10}]}})");
    EXPECT_THAT(rowIds(c().portfolio.open_orders, "order_id"), ElementsAre("a"));
    message(R"({"params":{"channel":"42.trades","data":{"trade_id":"t"}}})");
    EXPECT_EQ(c().status, "InvalidAccountStream");
    message(R"({"params":{"channel":"42.balances","data":[{},{},{}]}})");
    EXPECT_TRUE(c().stream.refresh_trigger);
    stream::tickTickers(c(), clock().media, {});
    stream::tickTickers(c(), clock().media + 0.5, {});
    message(R"({"params":{"channel":"42.balances","data":[{}]}})");
    stream::tickTickers(c(), clock().media + 0.9, {});
    EXPECT_EQ(accountRefreshes(), 1u);
    stream::tickTickers(c(), clock().media + 1, {});
    EXPECT_EQ(accountRefreshes(), 2u);

    crypto::currentScope(c()).subaccount = *trading::order_journal::Text<24>::from("0");
    const auto order = *json::parse(R"({"instrument_name":"ETH-PERP","subaccount_id":0,"order_id":"c"})");
    EXPECT_EQ(stream::receiveOrderEvent(c(), order, "open", 20).error(), Error::ExplicitSubaccountRequired);
}

TEST_F(Derive, VisibleMarketsFillTheTickerBudget) {
    recording_kesto::reset();
    stream::tickTickers(c(), clock().media, {"ETH-20270326-3000-C", "ETH-PERP"});
    EXPECT_THAT(
        sent(),
        ElementsAre(
            R"({"id":12,"method":"subscribe","params":{"channels":["ticker_slim.ETH-20270326-3000-C.100"]}})"));
    recording_kesto::reset();
    stream::tickTickers(c(), clock().media + 1, {"ETH-20270326-3200-C"});
    EXPECT_THAT(
        sent(),
        ElementsAre(
            R"({"id":13,"method":"unsubscribe","params":{"channels":["ticker_slim.ETH-20270326-3000-C.100"]}})",
            R"({"id":12,"method":"subscribe","params":{"channels":["ticker_slim.ETH-20270326-3200-C.100"]}})"));

    std::string positions;
    for (int i = 0; i < 69; ++i)
        positions += (i ? "," : "") + std::string{R"({"instrument_name":"P)"} + std::to_string(i) + "\"}";
    c().portfolio.account = *json::parse(R"({"positions":[)" + positions + "]}");
    std::vector<std::string> visible;
    for (int i = 0; i < 30; ++i) visible.push_back("V" + std::to_string(i));
    stream::tickTickers(c(), clock().media + 2, visible);
    const auto& wanted = c().stream.tickers.wanted;
    ASSERT_EQ(wanted.size(), 80u);
    EXPECT_EQ(wanted.back().view(), "V9");
}

TEST_F(Derive, TheRestTickerOfTheSelectedInstrumentUpdatesIt) {
    answer(sendKind(crypto::RequestKind::book), 200,
           R"({"id":1,"result":{"t":)" + std::to_string(clock().wall_ms) +
               R"(,"M":"3001.5","I":"3000","f":"0.0000125","stats":{"p":"0.02","oi":"5000","v":"1000"}}})");
    const auto& perp = c().market_data.markets[0];
    EXPECT_EQ(perp.mark, 3001.5);
    EXPECT_EQ(perp.index, 3000);
    EXPECT_NEAR(perp.changePercent, 2, 1e-9);
    EXPECT_EQ(perp.openInterest, 5000);
}

TEST_F(Derive, TickersUpdateTheirMarketsUnlessOlder) {
    stream::tickTickers(c(), clock().media, {"ETH-20270326-3000-C"});
    const auto ticker = [&](std::uint64_t t, std::string_view iv) {
        message(R"({"params":{"channel":"ticker_slim.ETH-20270326-3000-C.100","data":{"timestamp":)" +
                std::to_string(t) + R"(,"instrument_ticker":{"t":)" + std::to_string(t) +
                R"(,"M":"12.5","b":"12","a":"13","B":"1","A":"1","option_pricing":{"i":")" + std::string{iv} +
                R"(","d":"0.4"},"stats":{"p":"0.1","oi":"7"}}}}})");
    };
    ticker(clock().wall_ms - 100, "0.6");
    const auto& option = c().market_data.markets[1];
    EXPECT_EQ(option.mark, 12.5);
    EXPECT_EQ(option.impliedVolatility, 0.6);
    EXPECT_NEAR(option.changePercent, 10, 1e-9);
    EXPECT_EQ(c().stream.ticker_updates, 1u);
    ticker(clock().wall_ms - 200, "0.9");
    EXPECT_EQ(option.impliedVolatility, 0.6);
    trading::crypto_model::Market copy = option;
    stream::updateDeriveTicker(c(), copy, *json::parse(R"({"t":1,"M":"99"})"));
    EXPECT_EQ(copy.mark, 12.5);
}

} // namespace
