#include "market/quote_feed.hpp"

#include "stream_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace market::quote_feed {
namespace {

using market::testing::bookMessage;
using public_stream::StreamEvent;
using ::testing::ElementsAre;

constexpr std::int64_t s0 = 1'790'000'000;
constexpr std::uint64_t ms0 = std::uint64_t{s0} * 1000;
constexpr FeedStatus online{true, false};

class QuoteFeed : public market::testing::StreamFixture {
protected:
    security_slots::Slots slots;

    Error sync(const StreamWishes& wishes, std::int64_t now = s0) {
        return syncStreams(stream, registry, tokens, wishes, online, now);
    }
    void open(std::int64_t now = s0) {
        ASSERT_TRUE(
            stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::opened, {}, now * 1000));
    }
};

TEST_F(QuoteFeed, WantsWhatThePanesShow) {
    const PaneWish panes[] = {
        {btc, true, Timeframe::h1}, {eth, false, Timeframe::d1}, {spy, true, Timeframe::d1}};
    const std::uint64_t watch[] = {btc};
    const std::string_view tickers[] = {"SOL", "SOL", "NOPE"};
    EXPECT_EQ(sync({panes, watch, tickers, {}, {}}), Error::NoVenueContract); // the SPY chart
    EXPECT_THAT(stream.wantedFlows(), ElementsAre(btc, eth));
    EXPECT_THAT(stream.wantedCandles(), ElementsAre(public_stream::Wanted{btc, Timeframe::h1},
                                                    public_stream::Wanted{btc, Timeframe::d1}));
    EXPECT_THAT(stream.wantedContexts(), ElementsAre(btc, eth, security("SOL")));
    EXPECT_NE(stream.mainLane().id, 0u); // the main stream was opened

    // The next tick starts from empty wishes.
    EXPECT_EQ(sync({}), Error::none);
    EXPECT_TRUE(stream.wantedFlows().empty());
}

TEST_F(QuoteFeed, ReportsAFullWatchlistAndKeepsTheRest) {
    std::vector<std::uint64_t> watch;
    for (int i = 0; i < 90; ++i) {
        const std::string key = "WATCHED" + std::to_string(i);
        const securities::Symbol symbol{
            key, "", key, key, key, 1, securities::SecurityClass::crypto, securities::SecurityGroup::crypto};
        watch.push_back(registry.add(symbol).value());
    }
    EXPECT_EQ(sync({{}, watch, {}, {}, {}}), Error::TooManyChartSubscriptions);
    EXPECT_EQ(stream.wantedCandles().size(), public_stream::maxCandleWishes);
    EXPECT_EQ(stream.wantedCandles().back().security, watch[79]);
}

TEST_F(QuoteFeed, DoesNothingOfflineAndFollowsTheNetwork) {
    EXPECT_EQ(syncStreams(stream, registry, tokens, {}, {false, false}, s0), Error::none);
    EXPECT_EQ(stream.mainLane().id, 0u);
    EXPECT_EQ(syncStreams(stream, registry, tokens, {}, {true, true}, s0), Error::none);
    EXPECT_TRUE(stream.live());
    EXPECT_EQ(sent.back().text, "wss://api.hyperliquid.xyz/ws");
}

TEST_F(QuoteFeed, DrainsTheNewestQuoteIntoTheSlot) {
    security_slots::SecuritySlot& slot = *slots.at(btc);
    ASSERT_TRUE(stream.quote(btc, 100, 90, s0));
    EXPECT_TRUE(drainQuotes(stream, registry, slots));
    EXPECT_EQ(slot.streamedPrice, 100);
    EXPECT_EQ(slot.previousDayPrice, 90);
    EXPECT_EQ(slot.referencePrice, 90);
    EXPECT_TRUE(slot.streamed && slot.live);

    // Two quotes in one drain: the newer wins; one without a previous-day price keeps the held one.
    ASSERT_TRUE(stream.quote(btc, 101, std::nullopt, s0 + 2));
    ASSERT_TRUE(stream.quote(btc, 99, 80, s0 + 1));
    EXPECT_TRUE(drainQuotes(stream, registry, slots));
    EXPECT_EQ(slot.streamedPrice, 101);
    EXPECT_EQ(slot.lastTime, s0 + 2);
    EXPECT_EQ(slot.previousDayPrice, 90);

    ASSERT_TRUE(stream.quote(btc, 50, std::nullopt, s0)); // older than the slot's
    ASSERT_TRUE(stream.quote(spy, 50, std::nullopt, s0)); // no contract
    EXPECT_FALSE(drainQuotes(stream, registry, slots));
    EXPECT_EQ(slot.streamedPrice, 101);
    EXPECT_FALSE(slots.at(spy)->streamedPrice);

    switchNetwork(stream, slots, true);
    EXPECT_FALSE(slot.streamedPrice);
    EXPECT_TRUE(stream.live());
}

TEST_F(QuoteFeed, TellsWhetherAQuoteIsStreaming) {
    EXPECT_EQ(quoteDetail(stream, registry, slots, registry.count(), online, s0), "Unknown contract");
    EXPECT_EQ(quoteDetail(stream, registry, slots, spy, online, s0),
              "No crypto venue contract \u00B7 remove this saved symbol");

    connect(s0);
    ASSERT_TRUE(stream.quote(btc, 100, std::nullopt, s0));
    drainQuotes(stream, registry, slots);
    const std::string streaming = "Hyperliquid testnet \u00B7 BTC perpetual \u00B7 mark price \u00B7 "
                                  "streaming \u00B7 rolling 24h change";
    const std::string stale = "Hyperliquid testnet \u00B7 BTC perpetual \u00B7 mark price \u00B7 waiting / "
                              "stale \u00B7 rolling 24h change";
    EXPECT_EQ(quoteDetail(stream, registry, slots, btc, online, s0 + 15), streaming);
    EXPECT_EQ(quoteDetail(stream, registry, slots, btc, online, s0 + 16), stale);
    EXPECT_EQ(quoteDetail(stream, registry, slots, btc, online, s0 - 5), streaming);
    EXPECT_EQ(quoteDetail(stream, registry, slots, btc, online, s0 - 6), stale);
    EXPECT_EQ(quoteDetail(stream, registry, slots, btc, {false, false}, s0), stale);
}

TEST_F(QuoteFeed, ABookIsFreshOnlyWithARecentFullSnapshot) {
    wantFlow(btc);
    connect(s0);
    const std::string bbo = std::string{R"({"channel":"bbo","data":{"coin":"BTC","time":)"} +
                            std::to_string(ms0 + 100) +
                            R"(,"bbo":[{"px":"100","sz":"1","n":1},{"px":"101","sz":"1","n":1}]})" + "}";
    ASSERT_TRUE(message(bbo, ms0 + 100));
    EXPECT_FALSE(bookFresh(stream, btc, online, ms0 + 200)); // a best bid and offer alone
    EXPECT_EQ(bookFor(stream, btc, online), nullptr);

    ASSERT_TRUE(message(bookMessage("BTC", ms0 + 1000, {{"100", "1"}}, {{"101", "1"}}), ms0 + 1000));
    EXPECT_TRUE(bookFresh(stream, btc, online, ms0 + 3000));
    EXPECT_FALSE(bookFresh(stream, btc, online, ms0 + 4001));       // newest lane over 3 s
    EXPECT_FALSE(bookFresh(stream, btc, {true, true}, ms0 + 3000)); // another network
    ASSERT_NE(bookFor(stream, btc, online), nullptr);

    // Kept fresh by the best bid and offer, until the full snapshot is 10.001 s old.
    const std::string later = std::string{R"({"channel":"bbo","data":{"coin":"BTC","time":)"} +
                              std::to_string(ms0 + 10500) +
                              R"(,"bbo":[{"px":"100","sz":"2","n":1},{"px":"101","sz":"1","n":1}]})" + "}";
    ASSERT_TRUE(message(later, ms0 + 10500));
    EXPECT_TRUE(bookFresh(stream, btc, online, ms0 + 11000));
    EXPECT_FALSE(bookFresh(stream, btc, online, ms0 + 11001));

    const BookTiming timing = bookTiming(stream, registry, btc, online, ms0 + 11001);
    EXPECT_TRUE(timing.available);
    EXPECT_TRUE(timing.mainUsable);
    EXPECT_FALSE(timing.fullFresh);
    EXPECT_EQ(timing.full.receiptAge, 10001u);
    EXPECT_EQ(timing.bbo.venueTime, ms0 + 10500);
    EXPECT_TRUE(timing.bbo.fresh);
    EXPECT_EQ(timing.merged.receipt, ms0 + 10500);
    EXPECT_TRUE(timing.mergedFresh);
    EXPECT_TRUE(timing.merged.bothSides);
    EXPECT_FALSE(timing.fast.fresh);
    EXPECT_EQ(bookTiming(stream, registry, eth, online, ms0), BookTiming{});
}

TEST_F(QuoteFeed, GivesTheFlowOnlyOfTheCurrentNetwork) {
    wantFlow(btc);
    EXPECT_EQ(flowFor(stream, btc, online), nullptr); // the stream is not running
    connect(s0);
    const orderflow::Flow* flow = flowFor(stream, btc, online);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->identity().contract(), "BTC");
    EXPECT_EQ(flowFor(stream, btc, {true, true}), nullptr); // another network
    EXPECT_EQ(flowFor(stream, eth, online), nullptr);       // not recorded
}

} // namespace
} // namespace market::quote_feed
