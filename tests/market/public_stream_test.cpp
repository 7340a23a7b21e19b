#include "market/public_stream.hpp"

#include "result_matchers.hpp"
#include "stream_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace market::public_stream {
namespace {

using market::testing::bookMessage;
using market::testing::FailsWith;
using market::testing::Sent;
using market::testing::tradesMessage;
using ::testing::ElementsAre;

constexpr std::int64_t s0 = 1'790'000'000; // a whole second
constexpr std::uint64_t ms0 = std::uint64_t{s0} * 1000;

class PublicStream : public market::testing::StreamFixture {};

TEST_F(PublicStream, SubscribesWhatIsWantedOnOpen) {
    wantFlow(btc);
    ASSERT_TRUE(stream.want(registry, btc, Timeframe::m1));
    connect(s0);
    EXPECT_THAT(
        textsSentOn(stream.mainLane().id),
        ElementsAre(R"({"method":"subscribe","subscription":{"type":"fastAssetCtxs"}})",
                    R"({"method":"subscribe","subscription":{"type":"candle","coin":"BTC","interval":"1m"}})",
                    R"({"method":"subscribe","subscription":{"type":"activeAssetCtx","coin":"BTC"}})",
                    R"({"method":"subscribe","subscription":{"type":"trades","coin":"BTC"}})",
                    R"({"method":"subscribe","subscription":{"type":"l2Book","coin":"BTC"}})",
                    R"({"method":"subscribe","subscription":{"type":"bbo","coin":"BTC"}})"));
    EXPECT_EQ(sent.front(),
              (Sent{Sent::Kind::open, stream.mainLane().id, "wss://api.hyperliquid-testnet.xyz/ws"}));
    EXPECT_EQ(request_token::tagOf(stream.mainLane().id), request_token::TokenTag::publicStream);

    // The main stream's open starts the fast stream, which subscribes once it is open itself.
    const std::uint64_t fast = stream.fastLane().id;
    EXPECT_EQ(request_token::tagOf(fast), request_token::TokenTag::fastBookStream);
    ASSERT_TRUE(stream.handle(registry, tokens, fast, StreamEvent::opened, {}, ms0));
    EXPECT_THAT(
        textsSentOn(fast),
        ElementsAre(R"({"method":"subscribe","subscription":{"type":"l2Book","coin":"BTC","fast":true}})"));

    // Unwanted later: unsubscribed, and the book is forgotten.
    stream.clearWishes();
    ASSERT_TRUE(stream.syncSubscriptions(registry, s0 + 1));
    EXPECT_EQ(textsSentOn(stream.mainLane().id).back(),
              R"({"method":"unsubscribe","subscription":{"type":"bbo","coin":"BTC"}})");
    EXPECT_TRUE(stream.books().empty());
    EXPECT_TRUE(stream.flows().empty());
    EXPECT_TRUE(stream.metrics().empty());
}

TEST_F(PublicStream, BoundsTheWantedSets) {
    std::vector<std::uint64_t> withContract;
    for (std::size_t i = 0; i < registry.count(); ++i)
        if (registry.record(i).contract) withContract.push_back(i);
    ASSERT_GE(withContract.size(), 10u);

    ASSERT_TRUE(stream.want(registry, btc, Timeframe::m1));
    ASSERT_TRUE(stream.want(registry, btc, Timeframe::m1));
    EXPECT_EQ(stream.wantedCandles().size(), 1u);
    std::size_t pairs = 1;
    for (std::size_t i = 0; pairs < maxCandleWishes; ++i) {
        const auto timeframe = static_cast<Timeframe>(i % market_types::timeframeCount);
        if (withContract[i / market_types::timeframeCount] == btc && timeframe == Timeframe::m1) continue;
        ASSERT_TRUE(stream.want(registry, withContract[i / market_types::timeframeCount], timeframe));
        ++pairs;
    }
    EXPECT_THAT(stream.want(registry, withContract[9], Timeframe::m1),
                FailsWith(Error::TooManyChartSubscriptions));

    EXPECT_TRUE(stream.want(registry, spy, Timeframe::d1)); // no contract: wants nothing
    EXPECT_THAT(stream.wantMetrics(registry, spy), FailsWith(Error::NoVenueContract));
    EXPECT_THAT(stream.wantFlow(registry, spy), FailsWith(Error::NoVenueContract));
    EXPECT_THAT(stream.want(registry, registry.count(), Timeframe::d1), FailsWith(Error::UnknownSecurity));
    EXPECT_THAT(stream.wantMetrics(registry, registry.count()), FailsWith(Error::UnknownSecurity));
}

TEST_F(PublicStream, AFlowAlsoWantsItsBookAndContext) {
    wantFlow(eth);
    EXPECT_THAT(stream.wantedFlows(), ElementsAre(eth));
    EXPECT_THAT(stream.wantedBooks(), ElementsAre(eth));
    EXPECT_THAT(stream.wantedContexts(), ElementsAre(eth));
}

TEST_F(PublicStream, MergesTheFullFastAndBestLanes) {
    wantFlow(btc);
    connect(s0);
    ASSERT_TRUE(stream.handle(registry, tokens, stream.fastLane().id, StreamEvent::opened, {}, ms0));

    ASSERT_TRUE(message(
        bookMessage("BTC", ms0 + 100, {{"100", "1"}, {"99", "2"}}, {{"101", "1"}, {"102", "2"}}), ms0 + 150));
    const PublicBook* book = stream.book(btc);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->merged.bidCount, 2u);
    EXPECT_EQ(book->fullReceiptMs, ms0 + 150);
    EXPECT_EQ(stream.flow(btc)->flow->depth().size(), 1u);

    ASSERT_TRUE(
        fastMessage(bookMessage("BTC", ms0 + 200, {{"100.5", "3"}}, {{"101", "4"}}, true), ms0 + 250));
    EXPECT_EQ(book->merged.venueTime, ms0 + 200);
    EXPECT_EQ(book->merged.bids[0].price.view(), "100.5");
    EXPECT_EQ(book->merged.bidCount, 1u); // fewer than five fast levels say nothing of the depth below
    EXPECT_EQ(stream.fastLane().updateCount, 1u);

    const std::string bbo = std::string{R"({"channel":"bbo","data":{"coin":"BTC","time":)"} +
                            std::to_string(ms0 + 300) + R"(,"bbo":[{"px":"100.6","sz":"1","n":1},null]}})";
    ASSERT_TRUE(message(bbo, ms0 + 310));
    EXPECT_EQ(book->merged.bids[0].price.view(), "100.6");
    EXPECT_EQ(book->merged.askCount, 0u);
    EXPECT_EQ(book->bboReceiptMs, ms0 + 310);
    EXPECT_TRUE(stream.takeChanged());
}

TEST_F(PublicStream, RefusesBadBookMessages) {
    wantFlow(btc);
    connect(s0);
    const std::string good = bookMessage("BTC", ms0 + 1000, {{"100", "1"}}, {{"101", "1"}});
    // Received at 0.7 s past the second: the bound is that second + 1 s, not the receipt + 1 s.
    ASSERT_TRUE(message(good, ms0 + 700));
    EXPECT_THAT(message(bookMessage("BTC", ms0 + 1001, {{"100", "1"}}, {{"101", "1"}}), ms0 + 700),
                FailsWith(Error::InvalidBookTimestamp));
    EXPECT_THAT(message(bookMessage("BTC", ms0 + 1500, {{"100", "1"}}, {{"101", "1"}}, true), ms0 + 1600),
                FailsWith(Error::FastBookOnFullDepthLane));
    EXPECT_THAT(message(bookMessage("BTC", ms0 + 1500, {{"102", "1"}}, {{"101", "1"}}), ms0 + 1600),
                FailsWith(Error::CrossedBook));
    EXPECT_THAT(message(bookMessage("BTC", ms0 + 1500, {{"99", "1"}, {"100", "1"}}, {}), ms0 + 1600),
                FailsWith(Error::UnsortedBook));
    EXPECT_THAT(message(R"({"channel":"l2Book","data":{"coin":"BTC","time":)", ms0 + 1600),
                FailsWith(Error::UnexpectedEndOfInput));
    EXPECT_THAT(message(std::string(maxPacketBytes + 1, ' '), ms0 + 1600),
                FailsWith(Error::StreamPacketTooLarge));
    EXPECT_EQ(stream.book(btc)->fullVenueTime, ms0 + 1000);

    // An older snapshot is ignored without a report and records no depth.
    ASSERT_TRUE(message(bookMessage("BTC", ms0 + 900, {{"100", "9"}}, {{"101", "1"}}), ms0 + 1700));
    EXPECT_EQ(stream.book(btc)->full.bids[0].size.view(), "1");
    EXPECT_EQ(stream.flow(btc)->flow->depth().size(), 1u);
    // A coin not subscribed is skipped.
    EXPECT_TRUE(message(bookMessage("ETH", ms0 + 1500, {{"100", "1"}}, {{"101", "1"}}), ms0 + 1600));
}

TEST_F(PublicStream, RefusesFastBooksDeeperThanFiveLevels) {
    wantFlow(btc);
    connect(s0);
    ASSERT_TRUE(stream.handle(registry, tokens, stream.fastLane().id, StreamEvent::opened, {}, ms0));
    const market::testing::Levels six = {{"100", "1"}, {"99", "1"}, {"98", "1"},
                                         {"97", "1"},  {"96", "1"}, {"95", "1"}};
    EXPECT_THAT(fastMessage(bookMessage("BTC", ms0 + 100, six, {}, true), ms0 + 200),
                FailsWith(Error::InvalidFastBook));
    EXPECT_EQ(stream.book(btc)->fast.venueTime, 0u);

    // The venue refusing a fast subscription closes the fast stream with backoff.
    const std::uint64_t fast = stream.fastLane().id;
    EXPECT_THAT(fastMessage(R"({"channel":"error","data":"Invalid subscription"})", ms0 + 300),
                FailsWith(Error::VenueFastSubscriptionRejected));
    EXPECT_EQ(stream.fastLane().id, 0u);
    EXPECT_EQ(sent.back(), (Sent{Sent::Kind::close, fast, {}}));
    EXPECT_EQ(stream.fastLane().backoff, 2);
}

TEST_F(PublicStream, RecordsTradesUntilABadOne) {
    wantFlow(btc);
    connect(s0);
    std::vector<market::testing::TradeText> many;
    for (std::uint64_t i = 0; i <= maxTradesPerMessage; ++i) many.push_back({i + 1, ms0 + 10, "100", "1"});
    EXPECT_THAT(message(tradesMessage("BTC", many), ms0 + 20), FailsWith(Error::InvalidFlowTrades));
    EXPECT_TRUE(stream.flow(btc)->flow->trades().empty());

    const std::string mixed = tradesMessage("BTC", {{1, ms0 + 10, "100", "2"},
                                                    {2, ms0 + 11, "101", "1", "A"},
                                                    {3, ms0 + 12, "101", "1", "S"},
                                                    {4, ms0 + 13, "1", "1"}});
    EXPECT_THAT(message(mixed, ms0 + 20), FailsWith(Error::InvalidFlowTrade));
    const auto trades = stream.flow(btc)->flow->trades();
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_TRUE(trades[1].sell);
    EXPECT_EQ(stream.flow(btc)->radar.events(activity::EventKind::large_trade).size(), 2u);

    // Delivered again: stored once, no second radar event.
    ASSERT_TRUE(message(tradesMessage("BTC", {{1, ms0 + 10, "100", "2"}}), ms0 + 30));
    EXPECT_EQ(stream.flow(btc)->flow->trades().size(), 2u);
    EXPECT_EQ(stream.flow(btc)->radar.events(activity::EventKind::large_trade).size(), 2u);

    const std::pair<std::string, Error> bad[] = {
        {R"({"channel":"trades","data":{}})", Error::InvalidFlowTrades},
        {R"({"channel":"trades","data":[{"coin":"BTC","side":"B","px":"1","sz":"1","time":1}]})",
         Error::InvalidFlowTrade},
        {R"({"channel":"trades","data":[{"coin":"BTC","side":"B","px":"x","sz":"1","time":1,"tid":1}]})",
         Error::InvalidFlowTrade},
        {R"({"channel":"trades","data":[{"coin":"BTC","side":"B","px":"1","sz":"1","time":-1,"tid":1}]})",
         Error::InvalidFlowTimestamp},
        {R"({"channel":"trades","data":[{"coin":"BTC","side":"B","px":"1","sz":"1","time":)" +
             std::to_string(ms0 + 5000) + R"(,"tid":9}]})",
         Error::InvalidFlowTimestamp}, // stamped 5 s after its receipt
    };
    for (const auto& [text, error] : bad) EXPECT_THAT(message(text, ms0 + 40), FailsWith(error)) << text;
}

TEST_F(PublicStream, QueuesCandlesUpToTheCurrentBar) {
    ASSERT_TRUE(stream.want(registry, btc, Timeframe::m1));
    connect(s0);
    const auto candle = [](std::int64_t open, std::string_view close) {
        return std::string{R"({"channel":"candle","data":{"t":)"} + std::to_string(open * 1000) +
               R"(,"s":"BTC","i":"1m","o":"1","c":")" + std::string{close} + R"(","h":"2","l":"1","v":"3"}})";
    };
    const std::int64_t bar = s0 / 60 * 60;
    ASSERT_TRUE(message(candle(bar, "1.5"), ms0));
    ASSERT_TRUE(message(candle(bar, "1.7"), ms0));      // the same bar again
    ASSERT_TRUE(message(candle(bar + 60, "1.9"), ms0)); // opens after the current bar: skipped
    ASSERT_TRUE(message(
        R"({"channel":"candle","data":[{"t":1,"s":"ETH","i":"1m"},{"t":1,"s":"BTC","i":"5m"}]})", ms0));
    ASSERT_EQ(stream.candles().size(), 1u);
    EXPECT_EQ(stream.candles()[0].bar.time, bar);
    EXPECT_EQ(stream.candles()[0].bar.close, 1.7);

    for (std::int64_t i = 1; i < std::int64_t{maxQueuedCandles}; ++i)
        ASSERT_TRUE(message(candle(bar - 60 * i, "1"), ms0));
    EXPECT_THAT(message(candle(bar - 60 * 1000, "1"), ms0), FailsWith(Error::CandleQueueFull));
    EXPECT_EQ(stream.takeCandles().size(), maxQueuedCandles);
}

TEST_F(PublicStream, ReconnectsWithDoublingBackoff) {
    connect(s0);
    const std::uint64_t first = stream.mainLane().id;
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0 + 50));
    EXPECT_EQ(stream.mainLane().id, first); // 50 s of silence is allowed
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0 + 51));
    EXPECT_EQ(stream.mainLane().id, 0u);
    EXPECT_EQ(stream.mainLane().nextReconnect, s0 + 52);

    std::int64_t now = s0 + 52;
    for (const std::int64_t backoff : {2, 4, 8, 16, 30, 30}) {
        ASSERT_TRUE(stream.maintainMain(registry, tokens, now));
        ASSERT_NE(stream.mainLane().id, 0u) << now;
        ASSERT_TRUE(
            stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::closed, {}, now * 1000));
        ASSERT_TRUE(stream.maintainMain(registry, tokens, now + backoff - 1));
        EXPECT_EQ(stream.mainLane().id, 0u) << backoff;
        now += backoff;
    }
    connect(now);
    EXPECT_EQ(stream.mainLane().backoff, 1);
}

TEST_F(PublicStream, AnOutageIsAGapInFlowsAndContexts) {
    wantFlow(btc);
    connect(s0);
    ASSERT_TRUE(message(tradesMessage("BTC", {{1, ms0 + 500, "100", "1"}}), ms0 + 600));
    const std::string context =
        R"({"channel":"activeAssetCtx","data":{"coin":"BTC","ctx":{"markPx":"100","prevDayPx":"90","funding":"0.0001","openInterest":"5","dayNtlVlm":"1000"}}})";
    ASSERT_TRUE(message(context, ms0 + 1000));
    ASSERT_TRUE(stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::closed, {}, ms0 + 5000));

    const FlowSlot& slot = *stream.flow(btc);
    EXPECT_EQ(slot.flow->view(ms0 + 5000).open_gap_ms, ms0 + 5000);
    const Metric& metric = *stream.metric(btc);
    EXPECT_FALSE(metric.markPx);
    EXPECT_EQ(metric.time, 0u);
    EXPECT_TRUE(metric.history->gaps().back().open());
    EXPECT_TRUE(stream.books().empty());
    EXPECT_TRUE(stream.quotes().empty());

    connect(s0 + 6);
    EXPECT_TRUE(slot.flow->live());
    EXPECT_EQ(slot.flow->gaps().back(), (orderflow::Gap{ms0 + 5000, ms0 + 6000}));
    EXPECT_EQ(slot.radar.start(), ms0 + 6000);
    ASSERT_TRUE(message(context, ms0 + 9000));
    EXPECT_EQ(metric.history->gaps().back(), (orderflow::Gap{ms0 + 5000, ms0 + 9000}));
    EXPECT_EQ(metric.markPx, 100);
    EXPECT_EQ(stream.quotes().back(), (PublicQuote{btc, 100, 90, s0 + 9}));
}

TEST_F(PublicStream, ClosesTheFastStreamWhenNoBookIsWanted) {
    wantFlow(btc);
    connect(s0);
    const std::uint64_t fast = stream.fastLane().id;
    ASSERT_TRUE(stream.handle(registry, tokens, fast, StreamEvent::opened, {}, ms0));
    ASSERT_TRUE(stream.handle(registry, tokens, fast, StreamEvent::closed, {}, ms0 + 1000));
    EXPECT_EQ(stream.fastLane().backoff, 2);
    ASSERT_TRUE(stream.syncFast(registry, tokens, s0 + 2)); // reopened
    ASSERT_NE(stream.fastLane().id, 0u);

    stream.clearWishes();
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0 + 3));
    ASSERT_TRUE(stream.syncFast(registry, tokens, s0 + 3));
    EXPECT_EQ(stream.fastLane().id, 0u);
    EXPECT_EQ(stream.fastLane().backoff, 2);
    EXPECT_TRUE(stream.fastBooks().empty());
}

TEST_F(PublicStream, IgnoresEventsOfReplacedStreams) {
    wantFlow(btc);
    connect(s0);
    const std::uint64_t old = stream.mainLane().id;
    ASSERT_TRUE(stream.handle(registry, tokens, old, StreamEvent::closed, {}, ms0 + 1000));
    connect(s0 + 2);
    const std::string book = bookMessage("BTC", ms0 + 2100, {{"100", "1"}}, {{"101", "1"}});
    ASSERT_TRUE(stream.handle(registry, tokens, old, StreamEvent::message, book, ms0 + 2200));
    ASSERT_TRUE(stream.handle(registry, tokens, 0, StreamEvent::message, book, ms0 + 2200));
    EXPECT_EQ(stream.book(btc)->fullVenueTime, 0u);
    EXPECT_EQ(stream.mainLane().messageCount, 0u);
    EXPECT_THAT(stream.handle(registry, tokens, old, StreamEvent::message, book, orderflow::maxTime + 1),
                FailsWith(Error::InvalidReceiptTimestamp));

    stream.setActive(false);
    ASSERT_TRUE(message(book, ms0 + 2200));
    EXPECT_EQ(stream.book(btc)->fullVenueTime, 0u);
}

TEST(PublicStreamTransport, SurvivesAStreamClosedWhileSending) {
    securities::Registry registry;
    request_token::Counter tokens;
    std::vector<std::string> texts;
    bool closeOnTrades = true;
    Controller* self = nullptr;
    // A transport that answers the first trades subscription by closing the stream at once.
    Transport transport{[](std::string_view, std::uint64_t) {},
                        [&](std::uint64_t id, const std::string& text) {
                            texts.push_back(text);
                            if (closeOnTrades && text.find("trades") != std::string::npos) {
                                closeOnTrades = false;
                                ASSERT_TRUE(self->handle(registry, tokens, id, StreamEvent::closed, {}, ms0));
                            }
                        },
                        [](std::uint64_t) {}};
    Controller stream{transport, {}};
    self = &stream;
    ASSERT_TRUE(stream.wantFlow(registry, 4));
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0));
    ASSERT_TRUE(stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::opened, {}, ms0));
    EXPECT_EQ(stream.mainLane().id, 0u);
    EXPECT_TRUE(stream.activeFlows().empty());
    EXPECT_TRUE(stream.activeBooks().empty());

    // The next connection subscribes everything again.
    texts.clear();
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0 + 1));
    ASSERT_TRUE(stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::opened, {}, ms0 + 1000));
    EXPECT_EQ(texts.size(), 5u); // fastAssetCtxs, activeAssetCtx, trades, l2Book, bbo
    EXPECT_THAT(stream.activeFlows(), ElementsAre(4u));
}

TEST_F(PublicStream, KeepsTheNewestQuotePerSecurity) {
    ASSERT_TRUE(stream.quote(btc, 100, 90, s0));
    ASSERT_TRUE(stream.quote(btc, 101, std::nullopt, s0 + 1));
    ASSERT_TRUE(stream.quote(btc, 99, 80, s0)); // older
    ASSERT_TRUE(stream.quote(eth, NAN, std::nullopt, s0));
    ASSERT_TRUE(stream.quote(eth, 0, std::nullopt, s0));
    EXPECT_THAT(stream.quotes(), ElementsAre(PublicQuote{btc, 101, 90, s0 + 1}));
    EXPECT_EQ(stream.quoteCount(), 3u);
    EXPECT_EQ(stream.takeQuotes().size(), 1u);
    ASSERT_TRUE(stream.quote(btc, 102, std::nullopt, s0 + 2));
    EXPECT_THAT(stream.quotes(), ElementsAre(PublicQuote{btc, 102, std::nullopt, s0 + 2}));
}

TEST_F(PublicStream, ANetworkChangeForgetsEverything) {
    wantFlow(btc);
    connect(s0);
    ASSERT_TRUE(message(tradesMessage("BTC", {{1, ms0 + 500, "100", "1"}}), ms0 + 600));
    stream.changeNetwork(true);
    EXPECT_TRUE(stream.live());
    EXPECT_TRUE(stream.flows().empty());
    EXPECT_TRUE(stream.metrics().empty());
    EXPECT_EQ(stream.mainLane().id, 0u);
    EXPECT_EQ(stream.mainLane().messageCount, 0u);
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0 + 1));
    EXPECT_EQ(sent.back(), (Sent{Sent::Kind::open, stream.mainLane().id, "wss://api.hyperliquid.xyz/ws"}));
}

// A flow let go and wanted again, or dropped by a network change, is made again under a serial of
// its own: it starts at the revision the old one started at, and is still not taken for it.
TEST_F(PublicStream, NumbersEachFlowItMakesAfresh) {
    struct Made {
        std::uint64_t serial, revision;
    };
    const auto made = [&] {
        const FlowSlot* slot = stream.flow(btc);
        if (!slot || !slot->flow) return std::optional<Made>{};
        const orderflow::FlowView view = slot->flow->view(ms0);
        return std::optional{Made{view.serial, view.revision}};
    };
    wantFlow(btc);
    connect(s0);
    const std::optional<Made> first = made();
    ASSERT_TRUE(first);

    stream.clearWishes();
    ASSERT_TRUE(stream.syncSubscriptions(registry, s0 + 1));
    ASSERT_FALSE(made());
    wantFlow(btc);
    ASSERT_TRUE(stream.syncSubscriptions(registry, s0 + 2));
    const std::optional<Made> again = made();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->revision, first->revision);
    EXPECT_NE(again->serial, first->serial);

    stream.changeNetwork(true);
    connect(s0 + 3);
    const std::optional<Made> live = made();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->revision, first->revision);
    EXPECT_NE(live->serial, first->serial);
    EXPECT_NE(live->serial, again->serial);
}

TEST_F(PublicStream, ReportsRejectionsAndIgnoresOtherChannels) {
    connect(s0);
    EXPECT_THAT(message(R"({"channel":"error","data":"Already subscribed"})", ms0),
                FailsWith(Error::VenueSubscriptionRejected));
    EXPECT_TRUE(stream.mainLane().connected);
    EXPECT_TRUE(message(R"({"channel":"pong"})", ms0));
    EXPECT_TRUE(message(R"([1,2])", ms0));
    EXPECT_TRUE(message(R"({"channel":7})", ms0));
    EXPECT_THAT(message("{", ms0), FailsWith(Error::UnexpectedEndOfInput));
    EXPECT_EQ(stream.mainLane().messageCount, 5u);
}

TEST_F(PublicStream, PingsEveryTwentySeconds) {
    connect(s0);
    const std::uint64_t id = stream.mainLane().id;
    ASSERT_TRUE(message(R"({"channel":"pong"})", ms0 + 19000));
    const std::size_t sentBefore = textsSentOn(id).size();
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0 + 19));
    EXPECT_EQ(textsSentOn(id).size(), sentBefore) << "19 s after opening is too soon";
    ASSERT_TRUE(stream.maintainMain(registry, tokens, s0 + 20));
    EXPECT_EQ(textsSentOn(id).back(), R"({"method":"ping"})");
    EXPECT_EQ(stream.mainLane().lastPing, s0 + 20);
}

TEST_F(PublicStream, RefusesAnExhaustedTokenCounter) {
    tokens.set(request_token::counterLimit);
    EXPECT_THAT(stream.maintainMain(registry, tokens, s0), FailsWith(Error::TokenExhausted));
    EXPECT_EQ(stream.mainLane().id, 0u);
}

} // namespace
} // namespace market::public_stream
