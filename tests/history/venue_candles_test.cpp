#include "history/venue_candles.hpp"

#include "result_matchers.hpp"

#include <gtest/gtest.h>

namespace history::venue_candles {
namespace {

using history_store::Completion;
using history_store::Connectivity;
using history_store::Merge;
using history_store::Network;
using history_store::Store;
using testing::FailsWith;

constexpr std::int64_t now = 1710333296; // 2024-03-13 12:34:56 UTC

class VenueCandles : public ::testing::Test {
protected:
    Store store = *Store::attach(*base::sqlite::Database::openMemory(), Connectivity::online, Network::live);
    const market::securities::Registry registry;
    Controller controller{Connectivity::online};

    std::size_t security(std::string_view key) { return *registry.find(key); }
    std::vector<Outgoing> pump(std::int64_t at) {
        std::vector<Outgoing> sent;
        controller.pump(store, at, [&](const Outgoing& outgoing) { sent.push_back(outgoing); });
        return sent;
    }
};

TEST(RangeStart, CountsBackFromNow) {
    EXPECT_EQ(rangeStart(8, now), 0);
    EXPECT_EQ(rangeStart(5, now), 1704067200); // 2024-01-01
    EXPECT_EQ(rangeStart(0, now), now - 86400);
    EXPECT_EQ(rangeStart(7, 86400 * 100), 0);
}

TEST_F(VenueCandles, AsksForTheRangeOrForEverything) {
    const Handle minutes = *controller.ensure(store, registry, security("BTC"), 0, Timeframe::m1, now);
    const FetchState& day = **controller.fetchState(store, minutes);
    EXPECT_EQ(day.body, R"({"type":"candleSnapshot","req":{"coin":"BTC","interval":"1m","startTime":)" +
                            std::to_string((now - 1441 * 60) * 1000) + R"(,"endTime":)" +
                            std::to_string(now * 1000) + "}}");
    EXPECT_EQ(day.limit, 1441u);
    EXPECT_FALSE(day.fullRange);
    EXPECT_TRUE(day.queued);
    EXPECT_TRUE(store.entry(minutes)->pending);

    for (const auto& [range, timeframe] : {std::pair{8, Timeframe::d1}, std::pair{2, Timeframe::w1}}) {
        const Handle handle = *controller.ensure(store, registry, security("ETH"), range, timeframe, now);
        const FetchState& all = **controller.fetchState(store, handle);
        EXPECT_NE(all.body.find(R"("startTime":0,)"), std::string::npos) << all.body;
        EXPECT_EQ(all.limit, maxCandles);
        EXPECT_TRUE(all.fullRange);
    }
    // Once requested, a series is not asked for again by ensure.
    const std::uint64_t token = (*controller.fetchState(store, minutes))->token;
    EXPECT_EQ(*controller.ensure(store, registry, security("BTC"), 0, Timeframe::m1, now), minutes);
    EXPECT_EQ((*controller.fetchState(store, minutes))->token, token);

    const Handle spy = *store.getOrCreate("SPY", 3, Timeframe::d1);
    EXPECT_THAT(controller.refresh(store, registry, spy, now), FailsWith(Error::NoVenueContract));
    EXPECT_THAT(controller.refresh(store, registry, 99, now), FailsWith(Error::InvalidHandle));
    EXPECT_THAT(controller.ensure(store, registry, registry.count(), 0, Timeframe::m1, now),
                FailsWith(Error::UnknownSecurity));
}

TEST_F(VenueCandles, SendsFourAtATimeLowestHandleFirst) {
    std::vector<Handle> handles;
    for (const std::string_view key : {"BTC", "ETH", "SOL", "AAPL", "NVDA"})
        handles.push_back(*controller.ensure(store, registry, security(key), 3, Timeframe::h1, now));
    const auto first = pump(now);
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(first[i].handle, handles[i]);
    EXPECT_EQ(first[0].token >> 56, historyTokenTag);
    EXPECT_EQ(first[0].network, Network::live);
    EXPECT_TRUE(pump(now + 1).empty());

    // Exactly 20 s in flight is not yet a failure; 21 s is, and frees the slots.
    EXPECT_TRUE(pump(now + 20).empty());
    EXPECT_FALSE(store.entry(handles[0])->failed);
    const auto second = pump(now + 21);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].handle, handles[4]);
    const history_store::Entry& timedOut = *store.entry(handles[0]);
    EXPECT_TRUE(timedOut.failed);
    EXPECT_EQ(timedOut.failReason, history_store::FailReason::network);
    EXPECT_FALSE(store.handleForToken(first[0].token & history_store::maxToken));
    EXPECT_TRUE((*controller.fetchState(store, handles[0]))->requested);
}

// A failed or timed-out request is built again after 5 s, then after twice as long each time, at
// most 5 min; a reply starts the waits over, and a refresh asks at once whatever the wait.
TEST_F(VenueCandles, RetriesAFailedRequestWithBackoff) {
    const Handle handle = *controller.ensure(store, registry, security("BTC"), 3, Timeframe::d1, now);
    const auto retriedBy = [&](std::int64_t at) {
        EXPECT_TRUE(controller.retryDue(store, registry, at));
        return pump(at);
    };
    // As the reply path does with an error status.
    const auto answeredWithError = [&](std::int64_t at) {
        (*controller.fetchState(store, handle))->sentAt = 0;
        controller.failed(handle, at);
    };
    std::int64_t at = now;
    ASSERT_EQ(pump(at).size(), 1u);
    at += timeoutSeconds + 1;
    EXPECT_TRUE(pump(at).empty()) << "timed out";
    EXPECT_TRUE(store.entry(handle)->failed);
    for (const std::int64_t wait : {5, 10, 20, 40, 80, 160, 300, 300}) {
        EXPECT_TRUE(retriedBy(at + wait - 1).empty()) << wait;
        const auto sent = retriedBy(at + wait);
        ASSERT_EQ(sent.size(), 1u) << wait;
        EXPECT_EQ(sent[0].handle, handle);
        at += wait;
        answeredWithError(at);
    }
    controller.succeeded(handle);
    answeredWithError(at);
    EXPECT_EQ(retriedBy(at + firstRetrySeconds).size(), 1u) << "a reply starts the waits over";
    answeredWithError(at);
    ASSERT_TRUE(controller.refresh(store, registry, handle, at + 1));
    EXPECT_EQ(pump(at + 1).size(), 1u) << "a refresh asks at once";
    EXPECT_TRUE(retriedBy(at + 300).empty()) << "and the wait it replaced is over";
}

TEST_F(VenueCandles, OfflineSeriesGetSampleBarsOnlyWhenEmpty) {
    Store offline =
        *Store::attach(*base::sqlite::Database::openMemory(), Connectivity::offline, Network::live);
    Controller local{Connectivity::offline};
    const Handle handle = *local.ensure(offline, registry, security("AAPL"), 2, Timeframe::d1, now);
    EXPECT_EQ(offline.entry(handle)->series->size(), 30u);
    EXPECT_EQ(offline.entry(handle)->source, market::data_source::Source::sample);
    EXPECT_FALSE(offline.entry(handle)->pending);
    EXPECT_TRUE((*local.fetchState(offline, handle))->body.empty());

    const Handle cached = *offline.getOrCreate("SPY", 2, Timeframe::d1);
    const std::vector<Bar> venue = {{86400, 1, 1, 1, 1, 1}};
    ASSERT_TRUE(offline.replace(cached, venue, market::data_source::Source::hyperliquid, now, Merge::replace,
                                Completion::complete));
    EXPECT_EQ(*local.ensure(offline, registry, security("SPY"), 2, Timeframe::d1, now), cached);
    EXPECT_EQ(offline.entry(cached)->series->size(), 1u);
}

TEST_F(VenueCandles, PagingReportsAHistoryThatBeginsLater) {
    const Handle handle = *controller.ensure(store, registry, security("BTC"), 7, Timeframe::d1, now);
    EXPECT_FALSE(controller.paging(store, 99).valid);
    FetchState& state = **controller.fetchState(store, handle);
    state.lastReplyCount = 1200;
    state.historyStart = now - 1200 * 86400;
    const PagingState paging = controller.paging(store, handle);
    EXPECT_TRUE(paging.valid);
    EXPECT_TRUE(paging.replied);
    EXPECT_TRUE(paging.pending);
    EXPECT_TRUE(paging.rangeBeforeHistory);
}

} // namespace
} // namespace history::venue_candles
