#include "trading/live_tickers.hpp"

#include "support.hpp"

namespace trading::live_tickers {
namespace {

using test::FailsWith;
using test::parsed;

constexpr std::uint64_t wall = 1700000000000;
constexpr std::uint64_t stream = 77;
constexpr std::string_view channel = "ticker_slim.ETH-PERP.100";

State tickers() {
    State state;
    state.streamId = stream;
    state.network = Network::live;
    EXPECT_TRUE(state.openSlot("ETH-PERP"));
    return state;
}

std::string message(std::uint64_t t, std::string_view fields = R"("b":"10","a":"11","M":"10.5")",
                    std::optional<std::uint64_t> timestamp = std::nullopt) {
    return std::string{R"({"timestamp":)"} + std::to_string(timestamp.value_or(t)) + R"(,"instrument_ticker":{"t":)" +
           std::to_string(t) + "," + std::string{fields} + "}}";
}

Result<bool> deliver(State& state, std::string_view json, double media = 50.0, std::uint64_t now = wall) {
    return state.receive(Network::live, stream, channel, parsed(json), now, media);
}

TEST(LiveTickers, WantsDistinctNamesUpToEighty) {
    State state;
    EXPECT_TRUE(state.want("ETH-PERP"));
    EXPECT_TRUE(state.want("ETH-PERP"));
    EXPECT_EQ(state.wanted.size(), 1u);
    EXPECT_THAT(state.want(""), FailsWith(Error::InvalidTickerName));
    EXPECT_THAT(state.want(std::string(96, 'x')), FailsWith(Error::InvalidText));
    for (int i = 1; i < 80; ++i) ASSERT_TRUE(state.want("M" + std::to_string(i)));
    EXPECT_THAT(state.want("M80"), FailsWith(Error::TooManyVisibleTickers));
    EXPECT_EQ(state.wanted.size(), 80u);
}

TEST(LiveTickers, ReadsADeriveTicker) {
    State state = tickers();
    const std::string fields = R"("b":"10","a":"11","B":"2","A":"0","M":"10.5","I":"10.4","f":"0.0001","minp":"9","maxp":"12",)"
                               R"("option_pricing":{"i":"0.6","bi":"0.55","ai":"0.65","d":"-0.4","g":"0.01","t":"-3","v":"1.2"},)"
                               R"("stats":{"v":"12000","oi":"300","p":"0.025"})";
    ASSERT_EQ(deliver(state, message(wall, fields)), true);
    const Quote& q = state.slots[0].quote;
    EXPECT_EQ(q.bid, 10.0);
    EXPECT_EQ(q.mark, 10.5);
    EXPECT_EQ(q.bidImpliedVolatility, 0.55);
    EXPECT_FALSE(q.askImpliedVolatility) << "no ask amount";
    EXPECT_EQ(q.delta, -0.4);
    EXPECT_EQ(q.changePercent, 2.5);
    EXPECT_EQ(q.minimumPrice, "9");
    EXPECT_EQ(q.venueTime, wall);
    EXPECT_EQ(q.receivedAt, 50.0);
    EXPECT_EQ(state.version, 1u);
}

TEST(LiveTickers, DropsStaleForeignAndUnmatchedMessages) {
    State state = tickers();
    ASSERT_TRUE(*deliver(state, message(wall)));
    const Quote held = state.slots[0].quote;
    const std::string dropped[] = {
        message(wall),                            // same venue time
        message(wall + 1003),                     // too far ahead
        message(wall - 10001, "\"M\":\"1\""),    // too far behind
        message(wall + 5, "\"M\":\"1\"", wall),  // timestamp before t
        message(wall + 5, "\"M\":\"1\"", wall + 1003),
        message(0),
    };
    for (const auto& json : dropped) EXPECT_EQ(deliver(state, json, 60.0, wall + 2), false) << json;
    EXPECT_EQ(*state.receive(Network::testnet, stream, channel, parsed(message(wall + 1)), wall, 1.0), false);
    EXPECT_EQ(*state.receive(Network::live, 0, channel, parsed(message(wall + 1)), wall, 1.0), false);
    EXPECT_EQ(*state.receive(Network::live, stream + 1, channel, parsed(message(wall + 1)), wall, 1.0), false);
    for (const std::string_view other : {"ticker_slim.BTC-PERP.100", "ticker_slim..100", "ticker_slim.ETH-PERP.1000", "ticker.ETH-PERP.100"})
        EXPECT_EQ(*state.receive(Network::live, stream, other, parsed(message(wall + 1)), wall, 1.0), false) << other;
    EXPECT_EQ(state.slots[0].quote.venueTime, held.venueTime);
    EXPECT_EQ(state.version, 1u);
    EXPECT_EQ(*deliver(state, message(wall + 1), 61.0, wall + 2), true) << "one millisecond later";
}

TEST(LiveTickers, RefusesBadClocksAndCrossedQuotes) {
    State state = tickers();
    const std::pair<std::string, Error> cases[] = {
        {R"({"timestamp":1})", Error::InvalidTickerClock},
        {R"({"timestamp":1700000000000,"instrument_ticker":{"t":-1}})", Error::InvalidTickerClock},
        {R"({"timestamp":1700000000000,"instrument_ticker":{"t":1.7e12}})", Error::InvalidTickerClock},
        {R"({"instrument_ticker":{"t":1700000000000}})", Error::InvalidTickerClock},
        {message(wall, R"("b":"10","a":"9")"), Error::CrossedTicker},
        {message(wall, R"("minp":"tab\there")"), Error::InvalidText},
    };
    for (const auto& [json, error] : cases) EXPECT_THAT(deliver(state, json), FailsWith(error)) << json;
    EXPECT_EQ(state.slots[0].quote.venueTime, 0u);
    EXPECT_TRUE(*deliver(state, message(wall, R"("b":"10","a":"10")"))) << "a locked quote is fine";
    EXPECT_TRUE(*deliver(state, R"({"timestamp":"1700000000001","instrument_ticker":{"t":"1700000000001"}})")) << "digit strings";
}

TEST(LiveTickers, TracksChangesAndDirection) {
    State state = tickers();
    ASSERT_TRUE(*deliver(state, message(wall, R"("M":"10")"), 1.0));
    EXPECT_EQ(state.slots[0].quote.changedAt, 0.0) << "a first quote is no change";
    ASSERT_TRUE(*deliver(state, message(wall + 1, R"("M":"11")"), 2.0));
    EXPECT_EQ(state.slots[0].quote.direction, 1);
    EXPECT_EQ(state.slots[0].quote.changedAt, 2.0);
    ASSERT_TRUE(*deliver(state, message(wall + 2, R"("M":"11")"), 3.0));
    EXPECT_EQ(state.slots[0].quote.direction, 1) << "equal marks keep the direction";
    EXPECT_EQ(state.slots[0].quote.changedAt, 2.0) << "same content keeps its change time";
    ASSERT_TRUE(*deliver(state, message(wall + 3, R"("M":"9")"), 4.0));
    EXPECT_EQ(state.slots[0].quote.direction, -1);
    ASSERT_TRUE(*deliver(state, message(wall + 4, R"("b":"1")"), 5.0));
    EXPECT_EQ(state.slots[0].quote.direction, 0) << "no mark, no comparison";
}

TEST(LiveTickers, ReadsHyperliquidContexts) {
    State state = tickers();
    ASSERT_TRUE(state.openSlot("BTC"));
    const auto context = parsed(R"({"markPx":"110","oraclePx":"109.5","funding":"-0.0001","dayNtlVlm":"5","openInterest":"7","prevDayPx":"100"})");
    EXPECT_TRUE(state.receiveContext(Network::live, stream, "BTC", context, wall, 9.0));
    const Quote& q = state.slot("BTC")->quote;
    EXPECT_EQ(q.mark, 110.0);
    EXPECT_NEAR(*q.changePercent, 10.0, 1e-9);
    EXPECT_EQ(q.venueTime, wall);
    EXPECT_FALSE(q.bid);
    for (const std::string_view bad : {R"({"markPx":"0"})", R"({"markPx":"NaN"})", R"({"oraclePx":"1"})"})
        EXPECT_FALSE(state.receiveContext(Network::live, stream, "BTC", parsed(bad), wall + 1, 10.0)) << bad;
    EXPECT_EQ(state.slot("BTC")->quote.mark, 110.0);
    EXPECT_TRUE(state.receiveContext(Network::live, stream, "BTC", parsed(R"({"markPx":120})"), wall, 11.0));
    EXPECT_FALSE(state.slot("BTC")->quote.changePercent);
    EXPECT_FALSE(state.receiveContext(Network::live, stream, "SOL", context, wall, 9.0));
}

TEST(LiveTickers, FreshnessWindows) {
    Quote quote;
    quote.venueTime = wall;
    quote.receivedAt = 100.0;
    EXPECT_TRUE(quote.fresh(wall + 5000, 105.0));
    EXPECT_FALSE(quote.fresh(wall + 5000, 105.001));
    EXPECT_FALSE(quote.fresh(wall + 5001, 101.0));
    EXPECT_FALSE(quote.fresh(wall - 1001, 101.0));
    EXPECT_FALSE(quote.fresh(wall, 99.0)) << "received after the media clock";
    EXPECT_FALSE(Quote{}.fresh(wall, 1.0));
}

} // namespace
} // namespace trading::live_tickers
