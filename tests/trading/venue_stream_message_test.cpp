#include "trading/venue_stream_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>

namespace {

namespace message = trading::venue_stream_message;

json::Value parsed(std::string_view text) { return *json::parse(text); }

// The position of a reading's kind in its variant.
template <typename Kind, typename Variant>
struct KindOf;
template <typename Kind, typename... Kinds>
struct KindOf<Kind, std::variant<Kinds...>> {
    static constexpr std::size_t value = [] {
        std::size_t index = 0;
        (void)((std::is_same_v<Kind, Kinds> || (++index, false)) || ...);
        return index;
    }();
};
template <typename Kind>
constexpr std::size_t hyperliquid = KindOf<Kind, message::Hyperliquid>::value;
template <typename Kind>
constexpr std::size_t derive = KindOf<Kind, message::Derive>::value;

TEST(VenueStreamMessage, HyperliquidChannelsAreReadByName) {
    const std::pair<std::string_view, std::size_t> cases[] = {
        {R"({"channel":"l2Book","data":{"coin":"BTC"}})", hyperliquid<message::Book>},
        {R"({"channel":"bbo","data":{"coin":"BTC"}})", hyperliquid<message::BestBidOffer>},
        {R"({"channel":"trades","data":[]})", hyperliquid<message::Trades>},
        {R"({"channel":"candle","data":{}})", hyperliquid<message::Candles>},
        {R"({"channel":"activeAssetCtx","data":{}})", hyperliquid<message::AssetContext>},
        {R"({"channel":"webData3","data":{}})", hyperliquid<message::AccountMode>},
        {R"({"channel":"spotState","data":{}})", hyperliquid<message::SpotState>},
        {R"({"channel":"clearinghouseState","data":{}})", hyperliquid<message::Clearinghouse>},
        {R"({"channel":"openOrders","data":{}})", hyperliquid<message::OpenOrders>},
        {R"({"channel":"orderUpdates","data":[]})", hyperliquid<message::OrderUpdates>},
        {R"({"channel":"userFills","data":{}})", hyperliquid<message::UserFills>},
        {R"({"channel":"error","data":"no"})", hyperliquid<message::VenueError>},
        {R"({"channel":"somethingElse"})", hyperliquid<message::OtherChannel>},
        {R"([1,2])", hyperliquid<message::OtherChannel>},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(message::hyperliquid(parsed(text)).index(), kind) << text;
}

TEST(VenueStreamMessage, HyperliquidMembersOfAnotherTypeReadAsNone) {
    const auto book = parsed(R"({"channel":"l2Book","data":{"coin":"ETH","levels":[]}})");
    EXPECT_EQ(std::get<message::Book>(message::hyperliquid(book)).coin, "ETH");
    EXPECT_EQ(
        std::get<message::Trades>(message::hyperliquid(parsed(R"({"channel":"trades","data":{}})"))).rows,
        nullptr);
    EXPECT_EQ(
        std::get<message::VenueError>(message::hyperliquid(parsed(R"({"channel":"error","data":5})"))).text,
        "");

    const auto fills = parsed(R"({"channel":"userFills","data":{"user":"0xab","fills":{}}})");
    const auto fillsReading = message::hyperliquid(fills);
    const auto& userFills = std::get<message::UserFills>(fillsReading);
    EXPECT_EQ(userFills.user, "0xab");
    EXPECT_EQ(userFills.fills, nullptr);

    const std::pair<std::string_view, bool> accounts[] = {
        {R"({"assetPositions":[],"marginSummary":{}})", true},
        {R"({"assetPositions":{},"marginSummary":{}})", false},
        {R"({"assetPositions":[]})", false},
    };
    for (const auto& [state, complete] : accounts) {
        const auto account = parsed(R"({"channel":"clearinghouseState","data":{"clearinghouseState":)" +
                                    std::string{state} + "}}");
        EXPECT_EQ(std::get<message::Clearinghouse>(message::hyperliquid(account)).complete, complete)
            << state;
    }

    const std::pair<std::string_view, std::optional<std::uint64_t>> modes[] = {
        {R"({"user":"0xab","serverTime":7})", 7},
        {R"({"user":"0xab","serverTime":"7"})", 7},
        {R"({"user":"0xab","serverTime":0})", std::nullopt},
        {R"({"user":"0xab"})", std::nullopt},
    };
    for (const auto& [state, time] : modes) {
        const auto mode = parsed(R"({"channel":"webData3","data":{"userState":)" + std::string{state} + "}}");
        const auto modeReading = message::hyperliquid(mode);
        const auto& reading = std::get<message::AccountMode>(modeReading);
        EXPECT_EQ(reading.user, "0xab");
        EXPECT_EQ(reading.server_time, time) << state;
        EXPECT_TRUE(reading.abstraction.isNull());
    }
}

TEST(VenueStreamMessage, RowsOfTradesAndOrderUpdates) {
    const std::pair<std::string_view, std::optional<message::Trade>> trades[] = {
        {R"({"px":"1.5","sz":2,"side":"B","time":7})", message::Trade{1.5, 2, 7, true}},
        {R"({"px":1,"sz":"2","side":"A","time":"7"})", message::Trade{1, 2, 7, false}},
        {R"({"px":1,"sz":2,"time":-1})", message::Trade{1, 2, 0, false}},
        {R"({"px":"x","sz":2,"time":9})", std::nullopt},
        {R"({"px":1})", std::nullopt},
        {R"([1,2])", std::nullopt},
    };
    for (const auto& [row, expected] : trades) {
        const auto trade = message::trade(parsed(row));
        ASSERT_EQ(trade.has_value(), expected.has_value()) << row;
        if (!trade) continue;
        EXPECT_EQ(trade->price, expected->price) << row;
        EXPECT_EQ(trade->size, expected->size) << row;
        EXPECT_EQ(trade->time, expected->time) << row;
        EXPECT_EQ(trade->buy, expected->buy) << row;
    }

    const auto update = parsed(R"({"order":{"oid":3},"status":"filled","statusTimestamp":12})");
    const auto event = message::orderUpdate(update);
    EXPECT_EQ(json::integer(json::memberOrNull(event.order, "oid")), 3u);
    EXPECT_EQ(event.status, "filled");
    EXPECT_EQ(event.time, 12u);
    const auto deriveRow = parsed(R"({"order_id":"a","order_status":"open","last_update_timestamp":"x"})");
    const auto deriveEvent = message::deriveOrderUpdate(deriveRow);
    EXPECT_EQ(&deriveEvent.order, &deriveRow);
    EXPECT_EQ(deriveEvent.status, "open");
    EXPECT_EQ(deriveEvent.time, 0u);
}

TEST(VenueStreamMessage, DeriveRepliesAndNotifications) {
    constexpr std::size_t rejected = derive<message::Rejected>, login = derive<message::LoginReply>,
                          rows = derive<message::PrivateRows>, notification = derive<message::PublicChannel>;
    const message::DeriveStream loggedIn{.login_sent = true, .subaccount = 42};
    const message::DeriveStream notLoggedIn{.login_sent = false, .subaccount = 42};
    const message::DeriveStream noSubaccount{.login_sent = true, .subaccount = std::nullopt};
    const struct {
        std::string_view text;
        message::DeriveStream stream;
        std::size_t kind;
    } cases[] = {
        {R"({"id":13,"result":{"status":{"ticker_slim.X.100":"not subscribed"}}})", loggedIn, notification},
        {R"({"id":12,"result":{"status":{"ticker_slim.X.100":"ok","b":"already subscribed"}}})", loggedIn,
         notification},
        {R"({"id":12,"result":{"status":{"ticker_slim.X.100":"not subscribed"}}})", loggedIn, rejected},
        {R"({"id":"12","result":{"status":{"a":"denied"}}})", loggedIn, rejected},
        {R"({"id":1,"error":{"code":1}})", loggedIn, rejected},
        {R"({"id":91,"result":{"status":{"a":3}}})", loggedIn, rejected},
        {R"({"id":14,"error":{"code":1}})", loggedIn, notification},
        {R"({"id":90,"result":{}})", loggedIn, login},
        {R"({"id":90,"result":{}})", notLoggedIn, notification},
        {R"({"params":{"channel":"42.orders","data":[]}})", loggedIn, rows},
        {R"({"params":{"channel":"42.orders","data":[]}})", notLoggedIn, notification},
        {R"({"params":{"channel":"42.orders","data":[]}})", noSubaccount, notification},
        {R"({"params":{"channel":"420.orders","data":[]}})", loggedIn, notification},
        {R"({"params":{"channel":"42.positions","data":[]}})", loggedIn, notification},
        {R"({"params":"no object"})", loggedIn, notification},
    };
    for (const auto& [text, stream, kind] : cases)
        EXPECT_EQ(message::derive(parsed(text), stream).index(), kind) << text;

    EXPECT_TRUE(
        std::get<message::LoginReply>(message::derive(parsed(R"({"id":90,"error":{}})"), loggedIn)).refused);
    const auto tradesMessage = parsed(R"({"params":{"channel":"42.trades","data":{}}})");
    const auto trades = message::derive(tradesMessage, loggedIn);
    EXPECT_EQ(std::get<message::PrivateRows>(trades).kind, message::PrivateKind::trades);
    EXPECT_EQ(std::get<message::PrivateRows>(trades).rows, nullptr);
    const auto balancesMessage = parsed(R"({"params":{"channel":"42.balances","data":[{}]}})");
    const auto balances = message::derive(balancesMessage, loggedIn);
    EXPECT_EQ(std::get<message::PrivateRows>(balances).kind, message::PrivateKind::balances);
    EXPECT_EQ(std::get<message::PrivateRows>(balances).rows->size(), 1u);

    const auto bookMessage =
        parsed(R"({"params":{"channel":"orderbook.ETH-PERP.1.20","data":{"instrument_name":"ETH-PERP"}}})");
    const auto book = message::derive(bookMessage, loggedIn);
    EXPECT_EQ(std::get<message::PublicChannel>(book).book_instrument, "ETH-PERP");
    const auto tickerMessage = parsed(R"({"params":{"channel":"ticker_slim.ETH-PERP.100"}})");
    const auto ticker = message::derive(tickerMessage, loggedIn);
    EXPECT_EQ(std::get<message::PublicChannel>(ticker).book_instrument, std::nullopt);
    EXPECT_EQ(std::get<message::PublicChannel>(ticker).channel, "ticker_slim.ETH-PERP.100");
}

TEST(VenueStreamMessage, TickerChannelsNameTheirInstrument) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"ticker_slim.ETH-PERP.100", "ETH-PERP"},
        {"ticker_slim..100", std::nullopt},
        {"ticker_slim.ETH-PERP.1000", std::nullopt},
        {"orderbook.ETH-PERP.1.20", std::nullopt},
    };
    for (const auto& [channel, instrument] : cases)
        EXPECT_EQ(message::tickerInstrument(channel), instrument) << channel;
}

TEST(VenueStreamMessage, AssetContextsLeaveWhatTheyDoNotCarry) {
    trading::crypto_model::Market market;
    market.changePercent = 3;
    market.funding = 0.5;
    message::updateContext(market, *json::parse(R"({"markPx":"110","prevDayPx":"0","funding":"bad"})"));
    EXPECT_EQ(market.mark, 110);
    EXPECT_EQ(market.changePercent, 3);
    EXPECT_EQ(market.funding, 0.5);
    message::updateContext(market, *json::parse(R"({"prevDayPx":100})"));
    EXPECT_NEAR(market.changePercent, 10, 1e-9);
}

} // namespace
