#include "history/history_store.hpp"

#include "result_matchers.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace history::history_store {
namespace {

using testing::FailsWith;

constexpr std::int64_t now = 1710000000;
constexpr std::int64_t minute = 60;

Bar bar(std::int64_t time, double close) { return {time, close, close + 1, close - 1, close, 10}; }

std::vector<std::int64_t> times(const Series& series) {
    std::vector<std::int64_t> out;
    for (const Bar& b : series.bars) out.push_back(b.time);
    return out;
}

class HistoryStore : public ::testing::Test {
protected:
    Store open(Connectivity connectivity = Connectivity::online) {
        return *Store::open(directory / "history.sqlite3", connectivity, Network::live);
    }
    std::int64_t count(Store& store, std::string_view sql) {
        auto statement = *store.database().prepare(sql);
        (void)statement.step();
        return statement.integer(0);
    }
    Handle btc(Store& store) { return *store.getOrCreate("BTC", 3, Timeframe::m1); }

    test_support::TempDir directory;
    const std::vector<Bar> three = {bar(0, 5), bar(minute, 6), bar(2 * minute, 7)};
};

TEST_F(HistoryStore, KeepsSeriesAcrossRestarts) {
    {
        Store store = open();
        const Handle handle = btc(store);
        EXPECT_FALSE(store.entry(handle)->fromCache);
        const std::uint64_t token = *store.begin(handle);
        EXPECT_EQ(store.handleForToken(token), handle);
        EXPECT_EQ(store.applyMerge(handle, token, three, now), true);
        EXPECT_FALSE(store.entry(handle)->pending);
        EXPECT_FALSE(store.handleForToken(token));
    }
    Store store = open();
    const Entry& entry = *store.entry(btc(store));
    EXPECT_TRUE(entry.fromCache);
    EXPECT_TRUE(testing::sameBars(entry.series->bars, three));
    EXPECT_EQ(entry.source, Source::hyperliquid);
    EXPECT_EQ(entry.sourceMask, 1);
    EXPECT_EQ(entry.loadedAt, now);
    // Another range, timeframe or network is another series.
    EXPECT_NE(*store.getOrCreate("BTC", 4, Timeframe::m1), btc(store));
    store.setNetwork(Network::testnet);
    EXPECT_TRUE(store.entry(*store.getOrCreate("BTC", 3, Timeframe::m1))->series->empty());
}

TEST_F(HistoryStore, AnOfflineRunLeavesNothingThatSpoilsTheNextOnlineRun) {
    {
        Store offline = open(Connectivity::offline);
        const Handle handle = btc(offline);
        ASSERT_TRUE(
            offline.replace(handle, three, Source::sample, now, Merge::replace, Completion::complete));
    }
    {
        Store offline = open(Connectivity::offline);
        EXPECT_EQ(offline.entry(btc(offline))->series->size(), 3u); // sample bars serve offline
    }
    {
        Store online = open();
        const Handle handle = btc(online);
        EXPECT_TRUE(online.entry(handle)->series->empty());
        EXPECT_FALSE(online.entry(handle)->fromCache);
        EXPECT_EQ(count(online, "SELECT count(*) FROM crypto_history_bars"), 0);
        const std::uint64_t token = *online.begin(handle);
        const std::vector<Bar> venue = {bar(2 * minute, 8)};
        ASSERT_TRUE(online.applyMerge(handle, token, venue, now));
    }
    Store online = open();
    const Entry& entry = *online.entry(btc(online));
    EXPECT_TRUE(entry.fromCache);
    EXPECT_FALSE(entry.failed);
    EXPECT_EQ(times(*entry.series), (std::vector<std::int64_t>{2 * minute}));
}

TEST_F(HistoryStore, UnreadableRowsAreDroppedAndTheSeriesFetchedAgain) {
    const std::string_view damage[] = {
        // a series row without bars
        "INSERT INTO crypto_history_series VALUES('hyperliquid:live:BTC',3,'m1','hyperliquid',1,0)",
        // a mask that fits neither bit assignment
        "INSERT INTO crypto_history_series VALUES('hyperliquid:live:BTC',3,'m1','hyperliquid',4,0);"
        "INSERT INTO crypto_history_bars VALUES('hyperliquid:live:BTC',3,'m1',0,1,1,1,1,1,'hyperliquid')",
        // loaded_at beyond 9999
        "INSERT INTO crypto_history_series "
        "VALUES('hyperliquid:live:BTC',3,'m1','hyperliquid',1,253402300800);"
        "INSERT INTO crypto_history_bars VALUES('hyperliquid:live:BTC',3,'m1',0,1,1,1,1,1,'hyperliquid')",
        // a summary that is not the bars' source
        "INSERT INTO crypto_history_series VALUES('hyperliquid:live:BTC',3,'m1','derive',1,0);"
        "INSERT INTO crypto_history_bars VALUES('hyperliquid:live:BTC',3,'m1',0,1,1,1,1,1,'hyperliquid')",
        // an invalid bar
        "INSERT INTO crypto_history_series VALUES('hyperliquid:live:BTC',3,'m1','hyperliquid',1,0);"
        "INSERT INTO crypto_history_bars VALUES('hyperliquid:live:BTC',3,'m1',0,1,0.5,1,1,1,'hyperliquid')",
    };
    for (const std::string_view sql : damage) {
        {
            Store store = open();
            ASSERT_TRUE(store.database().exec(sql)) << sql;
            const Entry& entry = *store.entry(btc(store));
            EXPECT_TRUE(entry.series->empty()) << sql;
            EXPECT_TRUE(entry.failed) << sql;
            EXPECT_EQ(entry.failReason, FailReason::cache) << sql;
            EXPECT_EQ(count(store, "SELECT count(*) FROM crypto_history_series"), 0) << sql;
            EXPECT_EQ(count(store, "SELECT count(*) FROM crypto_history_bars"), 0) << sql;
        }
        Store store = open();
        EXPECT_FALSE(store.entry(btc(store))->failed) << sql;
    }
}

TEST_F(HistoryStore, ReadsTheOlderMaskAndTheLastValidLoadTime) {
    {
        Store store = open();
        ASSERT_TRUE(store.database().exec(
            "INSERT INTO crypto_history_series "
            "VALUES('hyperliquid:live:BTC',3,'m1','mixed',768,253402300799);"
            "INSERT INTO crypto_history_bars VALUES('hyperliquid:live:BTC',3,'m1',0,1,1,1,1,1,'hyperliquid');"
            "INSERT INTO crypto_history_bars VALUES('hyperliquid:live:BTC',3,'m1',60,1,1,1,1,1,'derive')"));
    }
    Store store = open();
    const Entry& entry = *store.entry(btc(store));
    EXPECT_TRUE(entry.fromCache);
    EXPECT_EQ(entry.sourceMask, 3); // converted from 0x100 | 0x200
    EXPECT_EQ(entry.source, Source::mixed);
    EXPECT_EQ(entry.loadedAt, 253402300799);
}

TEST_F(HistoryStore, OnlyACompleteReplyClearsAFailure) {
    Store store = open();
    const Handle handle = btc(store);
    const std::uint64_t token = *store.begin(handle);
    store.fail(handle, token, FailReason::provider);
    const std::vector<Bar> streamed = {bar(0, 5)};
    ASSERT_TRUE(store.replace(handle, streamed, Source::hyperliquid, now, Merge::merge, Completion::partial));
    EXPECT_EQ(store.entry(handle)->series->size(), 1u);
    EXPECT_TRUE(store.entry(handle)->failed);
    EXPECT_EQ(store.entry(handle)->failReason, FailReason::provider);

    const std::uint64_t retry = *store.begin(handle);
    ASSERT_TRUE(store.replace(handle, streamed, Source::hyperliquid, now, Merge::merge, Completion::partial));
    EXPECT_TRUE(store.entry(handle)->pending); // a streamed bar does not end the request
    EXPECT_EQ(store.applyMerge(handle, retry, three, now), true);
    EXPECT_FALSE(store.entry(handle)->failed);
    EXPECT_FALSE(store.entry(handle)->pending);
}

TEST_F(HistoryStore, AStreamedCandleUpdatesTheHeldSeriesInPlace) {
    Store store = open();
    const Handle handle = btc(store);
    ASSERT_TRUE(store.replace(handle, three, Source::hyperliquid, now, Merge::replace, Completion::complete));
    std::vector<Change> changes;
    store.setReplacedCallback([&](const Change& change) { changes.push_back(change); });

    // A chart holds the series; a held bar's row is changed behind the store's back, so a rewrite
    // of the whole series would show.
    const std::shared_ptr<const Series> held = store.entry(handle)->bars();
    const Bar* storage = held->bars.data();
    const std::uint64_t revision = held->revision;
    ASSERT_TRUE(store.database().exec("UPDATE crypto_history_bars SET o=4.5 WHERE ts=0"));

    const std::vector<Bar> update = {bar(2 * minute, 9)};
    ASSERT_TRUE(
        store.replace(handle, update, Source::hyperliquid, now + 1, Merge::merge, Completion::partial));
    EXPECT_EQ(held->bars.data(), storage);
    EXPECT_EQ(held->bars.back().close, 9);
    EXPECT_EQ(held->size(), 3u);
    EXPECT_GT(held->revision, revision);
    EXPECT_EQ(count(store, "SELECT count(*) FROM crypto_history_bars WHERE ts=0 AND o=4.5"), 1);
    EXPECT_EQ(count(store, "SELECT c FROM crypto_history_bars WHERE ts=120"), 9);
    EXPECT_EQ(count(store, "SELECT loaded_at FROM crypto_history_series"), now + 1);

    const std::vector<Bar> next = {bar(3 * minute, 10)};
    ASSERT_TRUE(store.replace(handle, next, Source::hyperliquid, now + 2, Merge::merge, Completion::partial));
    EXPECT_EQ(held->size(), 4u);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].before.count, 3u);
    EXPECT_EQ(changes[1].before.lastTime, 2 * minute);
    EXPECT_EQ(changes[1].series, held);
}

TEST_F(HistoryStore, MergesByTimeWithNewBarsWinning) {
    Store store = open();
    const Handle handle = btc(store);
    const std::vector<Bar> later = {bar(2 * minute, 5), bar(3 * minute, 6), bar(4 * minute, 7)};
    ASSERT_TRUE(store.replace(handle, later, Source::hyperliquid, now, Merge::replace, Completion::complete));
    const std::shared_ptr<const Series> held = store.entry(handle)->bars();

    // Older and overlapping bars, out of order and with a repeated time: the last given wins.
    const std::vector<Bar> incoming = {bar(3 * minute, 60), bar(minute, 1), bar(3 * minute, 61)};
    ASSERT_TRUE(store.replace(handle, incoming, Source::derive, now, Merge::merge, Completion::complete));
    EXPECT_EQ(times(*held), (std::vector<std::int64_t>{minute, 2 * minute, 3 * minute, 4 * minute}));
    EXPECT_EQ(held->bars[2].close, 61);
    EXPECT_EQ(held->sources, (std::vector<Source>{Source::derive, Source::hyperliquid, Source::derive,
                                                  Source::hyperliquid}));
    EXPECT_EQ(store.entry(handle)->source, Source::mixed);
    EXPECT_EQ(store.entry(handle)->sourceMask, 3);

    // A replace drops every row the new bars do not have.
    const std::vector<Bar> fresh = {bar(5 * minute, 2)};
    ASSERT_TRUE(store.replace(handle, fresh, Source::hyperliquid, now, Merge::replace, Completion::complete));
    EXPECT_EQ(times(*held), (std::vector<std::int64_t>{5 * minute}));
    EXPECT_EQ(count(store, "SELECT count(*) FROM crypto_history_bars"), 1);
    EXPECT_EQ(store.entry(handle)->source, Source::hyperliquid);
}

TEST_F(HistoryStore, ARepliesTokenMustStillBeCurrent) {
    Store store = open();
    const Handle handle = btc(store);
    const std::uint64_t first = *store.begin(handle);
    const std::uint64_t second = *store.begin(handle);
    EXPECT_FALSE(store.handleForToken(first));
    EXPECT_FALSE(store.handleForToken(0));
    EXPECT_EQ(store.applyMerge(handle, first, three, now), false);
    EXPECT_TRUE(store.entry(handle)->series->empty());
    store.fail(handle, first, FailReason::network);
    EXPECT_FALSE(store.entry(handle)->failed);
    EXPECT_TRUE(store.entry(handle)->pending);

    store.fail(handle, second, FailReason::invalidHistory);
    EXPECT_FALSE(store.handleForToken(second));
    EXPECT_EQ(store.applyMerge(handle, second, three, now), false);
}

TEST_F(HistoryStore, RefusesBadKeysAndBadBars) {
    Store store = open();
    const std::pair<std::string, std::size_t> keys[] = {
        {"", 0}, {std::string(96, 'A'), 0}, {"A\xff", 0}, {std::string("A\0B", 3), 0}, {"BTC", 9}};
    for (const auto& [text, range] : keys)
        EXPECT_THAT(store.getOrCreate(text, range, Timeframe::m1), FailsWith(Error::InvalidKey)) << text;
    EXPECT_TRUE(store.getOrCreate(std::string(95, 'A'), 8, Timeframe::m1));

    const Handle handle = btc(store);
    const std::vector<Bar> inverted = {{0, 1, 0.5, 1, 1, 1}};
    const std::vector<Bar> negativeVolume = {{0, 1, 1, 1, 1, -1}};
    EXPECT_THAT(store.replace(99, three, Source::hyperliquid, now, Merge::merge, Completion::complete),
                FailsWith(Error::InvalidHandle));
    EXPECT_THAT(store.replace(handle, three, Source::mixed, now, Merge::merge, Completion::complete),
                FailsWith(Error::InvalidData));
    EXPECT_THAT(
        store.replace(handle, three, Source::sample, 253402300800, Merge::merge, Completion::complete),
        FailsWith(Error::InvalidData));
    EXPECT_THAT(store.replace(handle, inverted, Source::sample, now, Merge::merge, Completion::complete),
                FailsWith(Error::InvalidData));
    EXPECT_THAT(
        store.replace(handle, negativeVolume, Source::sample, now, Merge::merge, Completion::complete),
        FailsWith(Error::InvalidData));
    EXPECT_THAT(store.begin(99), FailsWith(Error::InvalidHandle));
    EXPECT_TRUE(store.entry(handle)->series->empty());
}

TEST_F(HistoryStore, AFailedWriteChangesNothing) {
    Store store = open();
    const Handle handle = btc(store);
    ASSERT_TRUE(store.replace(handle, three, Source::hyperliquid, now, Merge::replace, Completion::complete));
    ASSERT_TRUE(store.database().exec("DROP TABLE crypto_history_series"));
    const std::vector<Bar> next = {bar(3 * minute, 10)};
    EXPECT_THAT(store.replace(handle, next, Source::hyperliquid, now, Merge::merge, Completion::partial),
                FailsWith(Error::Sqlite));
    EXPECT_TRUE(testing::sameBars(store.entry(handle)->series->bars, three));
    EXPECT_EQ(count(store, "SELECT count(*) FROM crypto_history_bars"), 3);
}

TEST(HistoryStoreOpen, NamesAnUnopenableFile) {
    EXPECT_THAT(Store::open("/nonexistent/folder/history.sqlite3", Connectivity::online, Network::live),
                FailsWith(Error::SqliteOpen));
}

} // namespace
} // namespace history::history_store
