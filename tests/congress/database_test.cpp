#include "congress/congress.hpp"

#include "store_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

namespace congress {
namespace {

using namespace congress::testing;
using ::testing::ElementsAre;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qiv-congress-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::set<std::string> schemaNames(Db& db) {
    std::set<std::string> names;
    auto statement = db.connection().prepare("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
    while (statement && statement->step().value_or(false)) names.emplace(statement->text(0));
    return names;
}

// The change counter in a database file's header, which every write transaction raises.
std::uint32_t changeCounter(const std::filesystem::path& path) {
    constexpr std::streamoff counterOffset = 24;
    std::array<unsigned char, 4> bytes{};
    std::ifstream file(path, std::ios::binary);
    file.seekg(counterOffset);
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    std::uint32_t counter = 0;
    for (const unsigned char byte : bytes) counter = counter << 8 | byte; // big-endian
    return counter;
}

std::vector<std::int64_t> ids(const Rows<TradeRow>& rows) {
    std::vector<std::int64_t> found;
    for (const TradeRow& row : rows) found.push_back(row.id);
    return found;
}

TEST(Db, CreatesTheSchemaOnceAndKeepsItOnReopen) {
    const TempDir dir;
    const auto path = dir.path() / "congress.sqlite3";
    {
        auto db = Db::open(path);
        ASSERT_TRUE(db);
        EXPECT_EQ(schemaNames(*db),
                  (std::set<std::string>{"politicians", "filings", "trades", "tracked", "alerts", "meta",
                                         "trades_ticker", "trades_politician", "trades_filed"}));
        // The whole schema is one write, synced once.
        EXPECT_EQ(changeCounter(path), 1U);
        addFiling(*db, "house:1", addPolitician(*db, "Alex Sample"), {{"AAPL"}});
    }
    const std::uint32_t written = changeCounter(path);
    auto reopened = Db::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(changeCounter(path), written);
    EXPECT_EQ(reopened->stats()->trades, 1);
    EXPECT_EQ(Db::open(dir.path() / "missing" / "congress.sqlite3").error(), Error::DatabaseOpenFailed);
}

TEST(Db, RefusesPagesOutOfRange) {
    Db db = memoryDb();
    EXPECT_EQ(db.queryTrades({.limit = maxTradeLimit + 1}).error(), Error::InvalidQuery);
    EXPECT_EQ(db.queryTrades({.offset = -1}).error(), Error::InvalidQuery);
    EXPECT_TRUE(db.queryTrades({.limit = maxTradeLimit}));
    EXPECT_EQ(db.alertWindow(AlertScope::all, -1, 10).error(), Error::InvalidQuery);
}

TEST(Db, ReadsTradeRows) {
    Db db = memoryDb();
    exec(db,
         "INSERT INTO politicians(id,name,chamber,party,state) VALUES(1,'Alex Sample','Senate','ID','CA'),"
         "(2,'Bea Other','House','X',NULL)");
    addFiling(db, "house:1", 1,
              {{.ticker = "AAPL", .txDate = "2024-01-02", .amountMin = 50000, .amountMax = 1001}});
    addFiling(db, "house:2", 2,
              {{.ticker = "", .txType = "Sale (Partial)", .txDate = "01/03/2024", .amountMin = -5},
               {.txDate = "not a date", .amountMin = std::nullopt, .amountMax = 7}});

    const auto rows = db.queryTrades({});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    const TradeRow& apple = (*rows)[2];
    EXPECT_EQ(apple.politicianName, "Alex Sample");
    EXPECT_EQ(apple.party, Party::independent);
    EXPECT_EQ(apple.chamber, Chamber::senate);
    EXPECT_EQ(apple.state, "CA");
    EXPECT_EQ(apple.ticker, "AAPL");
    EXPECT_EQ(apple.amount, (AmountRange{50000, {}})); // a maximum below the minimum is dropped
    EXPECT_EQ(apple.txTimestamp, 1704153600);
    EXPECT_EQ(apple.url, "https://disclosures-clerk.house.gov/x.pdf");

    const TradeRow& partial = (*rows)[1];
    EXPECT_EQ(partial.party, Party::unknown);
    EXPECT_EQ(partial.ticker, std::nullopt);
    EXPECT_EQ(partial.side, TxType::salePartial);
    EXPECT_EQ(partial.amount, std::nullopt); // a negative minimum gives no bounds
    EXPECT_EQ(partial.txTimestamp, 1704240000);
    EXPECT_EQ((*rows)[0].txTimestamp, 0);
    EXPECT_EQ((*rows)[0].amount, std::nullopt);
}

TEST(Db, FiltersTrades) {
    Db db = memoryDb();
    const std::int64_t alex = addPolitician(db, "Alex Sample", "D");
    const std::int64_t bea = addPolitician(db, "Bea Other", "R", "Senate");
    addFiling(db, "house:1", alex,
              {{.ticker = "AAPL", .txType = "S (partial)"},
               {.ticker = "msft", .txType = "Sale (Full)"},
               {.ticker = "AAPL", .txType = "purchase"}});
    addFiling(db, "senate:1", bea,
              {{.ticker = "", .txType = "S", .asset = "Treasury Bill"}, {.ticker = "NVDA", .txType = "E"}});
    ASSERT_TRUE(db.setTracked(bea, Tracking::track));

    const std::pair<TradeFilter, std::vector<std::int64_t>> cases[] = {
        {{.side = TxType::sale}, {4, 2, 1}},
        {{.side = TxType::salePartial}, {1}},
        {{.side = TxType::purchase}, {3}},
        {{.side = TxType::exchange}, {5}},
        {{.ticker = "Msft"}, {2}},
        {{.party = Party::republican}, {5, 4}},
        {{.chamber = Chamber::house, .side = TxType::sale}, {2, 1}},
        {{.trackedOnly = true}, {5, 4}},
        {{.text = "treasury"}, {4}},
        {{.text = "alex sam"}, {3, 2, 1}},
        {{.limit = 2, .offset = 1, .tickersOnly = true}, {3, 2}},
        {{.politicianId = bea}, {5, 4}},
    };
    for (const auto& [filter, expected] : cases) {
        EXPECT_EQ(ids(db.queryTrades(filter).value()), expected);
        if (filter.offset == 0) {
            EXPECT_EQ(db.tradeCount(filter), static_cast<std::int64_t>(expected.size()));
        }
    }
    EXPECT_EQ(db.queryTrades({.limit = 1}, Paging::unlimited)->size(), 5u);
}

TEST(Db, SummarisesTrades) {
    Db db = memoryDb();
    const std::int64_t alex = addPolitician(db, "Alex Sample");
    const std::int64_t bea = addPolitician(db, "Bea Other");
    addFiling(db, "house:1", alex,
              {{.ticker = "AAPL", .txType = "P", .amountMin = 1001, .amountMax = 15000}});
    addFiling(db, "house:2", bea,
              {{.ticker = "AAPL", .txType = "Sale", .amountMin = 1000000, .amountMax = std::nullopt},
               {.ticker = "AAPL", .txType = "E", .amountMin = 1, .amountMax = 3},
               {.ticker = "AAPL", .txType = "S", .amountMin = std::nullopt, .amountMax = std::nullopt}});
    const auto summary = db.tradeSummary({.ticker = "AAPL"});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->trades, 4);
    EXPECT_EQ(summary->politicians, 2);
    EXPECT_EQ(summary->purchases, 1);
    EXPECT_EQ(summary->sales, 2);
    EXPECT_DOUBLE_EQ(summary->netFlow, 8000.5 - 1500000.0);
    EXPECT_EQ(db.tradeSummary({.ticker = "NONE"})->netFlow, 0.0);
}

TEST(Db, UpsertsPoliticians) {
    Db db = memoryDb();
    const auto first =
        db.upsertPolitician({"Alex Sample", Chamber::house, Party::democrat, "CA", "CA12", std::nullopt});
    ASSERT_TRUE(first);
    // A later filing without party, state or id keeps what is known.
    EXPECT_EQ(db.upsertPolitician({"Alex Sample", Chamber::house, Party::unknown}), *first);
    // The bioguide id finds the row whatever the name; an unknown party still keeps the stored one.
    EXPECT_EQ(db.upsertPolitician(
                  {"Alex Sample", Chamber::house, Party::unknown, std::nullopt, std::nullopt, "S000001"}),
              *first);
    EXPECT_EQ(db.upsertPolitician({"Alexandra Sample", Chamber::house, Party::unknown, std::nullopt,
                                   std::nullopt, "S000001"}),
              *first);
    EXPECT_EQ(db.upsertPolitician({" \t", Chamber::house, Party::democrat}).error(), Error::InvalidRecord);

    const auto rows = db.politicianRows("", std::nullopt, PoliticianScope::all, std::nullopt);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].name, "Alexandra Sample");
    EXPECT_EQ((*rows)[0].party, Party::democrat);
    EXPECT_EQ((*rows)[0].state, "CA");
    EXPECT_EQ((*rows)[0].district, "CA12");
    EXPECT_EQ((*rows)[0].bioguide, "S000001");
}

TEST(Db, ListsPoliticiansByTradeCount) {
    Db db = memoryDb();
    const std::int64_t alex = addPolitician(db, "Alex Sample");
    const std::int64_t bea = addPolitician(db, "Bea Other");
    addPolitician(db, "Cy Idle");
    addFiling(db, "house:1", bea, {{.filedDate = "2024-02-01"}, {.filedDate = "2024-03-01"}});
    addFiling(db, "house:2", alex, {{}});
    ASSERT_TRUE(db.setTracked(alex, Tracking::track));

    const auto all = db.politicianRows("  ", std::nullopt, PoliticianScope::all, std::nullopt);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].name, "Bea Other");
    EXPECT_EQ((*all)[0].tradeCount, 2);
    EXPECT_EQ((*all)[0].lastFiled, "2024-03-01");
    EXPECT_TRUE((*all)[1].tracked);
    EXPECT_EQ((*all)[2].lastFiled, std::nullopt);

    EXPECT_EQ(db.politicianRows(" sample ", 1, PoliticianScope::all, std::nullopt)->size(), 1u);
    EXPECT_EQ(db.politicianRows("", std::nullopt, PoliticianScope::trackedOnly, std::nullopt)->at(0).id,
              alex);
    EXPECT_EQ(db.politicianRows("", std::nullopt, PoliticianScope::all, bea)->at(0).name, "Bea Other");
    EXPECT_EQ(db.politicianRows("\xff", std::nullopt, PoliticianScope::all, std::nullopt).error(),
              Error::InvalidUtf8);
    ASSERT_TRUE(db.setTracked(alex, Tracking::untrack));
    EXPECT_FALSE(db.isTracked(alex).value());
}

TEST(Db, KeepsAlertsAndMeta) {
    Db db = memoryDb();
    const std::int64_t alex = addPolitician(db, "Alex Sample");
    exec(db, "INSERT INTO alerts(politician_id,filing_id,created_at,message,seen) VALUES"
             "(" +
                 std::to_string(alex) + ",'house:1',10,'one',1),(" + std::to_string(alex) +
                 ",'house:2',20,'two',0),"
                 "(" +
                 std::to_string(alex) + ",'house:3',30,'three',0)");
    const auto unseen = db.alertWindow(AlertScope::unseenOnly, 0, 10);
    ASSERT_TRUE(unseen);
    ASSERT_EQ(unseen->size(), 2u);
    EXPECT_EQ((*unseen)[0].message, "three");
    EXPECT_EQ((*unseen)[0].politicianName, "Alex Sample");
    EXPECT_EQ(db.alertWindow(AlertScope::all, 1, 1)->at(0).message, "two");
    EXPECT_EQ(db.alertCount(AlertScope::all), 3);
    ASSERT_TRUE(db.markAlertsSeen());
    EXPECT_EQ(db.alertCount(AlertScope::unseenOnly), 0);

    EXPECT_EQ(db.meta("last_refresh_date").value(), std::nullopt);
    exec(db, "INSERT INTO meta VALUES('last_refresh_date','2024-03-10')");
    EXPECT_EQ(db.meta("last_refresh_date").value(), "2024-03-10");
}

TEST(Db, KnowsFilingsThatDidNotFail) {
    Db db = memoryDb();
    const std::int64_t alex = addPolitician(db, "Alex Sample");
    addFiling(db, "house:1", alex, {});
    addFiling(db, "house:2", alex, {});
    exec(db, "UPDATE filings SET status='error' WHERE id='house:2'");
    EXPECT_TRUE(db.knownFiling("house:1").value());
    EXPECT_FALSE(db.knownFiling("house:2").value());
    EXPECT_FALSE(db.knownFiling("house:3").value());
}

TEST(Db, ImportsALegacyStoreOnlyIntoAnEmptyOne) {
    const TempDir dir;
    const auto legacyPath = dir.path() / "legacy.sqlite3";
    {
        auto legacy = Db::open(legacyPath);
        ASSERT_TRUE(legacy);
        addFiling(*legacy, "house:1", addPolitician(*legacy, "Alex Sample"), {{"AAPL"}, {"MSFT"}});
    }

    Db fresh = memoryDb();
    ASSERT_TRUE(fresh.importReadOnly(legacyPath));
    EXPECT_EQ(fresh.stats()->trades, 2);

    Db holding = memoryDb();
    addPolitician(holding, "Bea Other");
    EXPECT_EQ(holding.importReadOnly(legacyPath).error(), Error::StoreNotEmpty);

    Db foreign = memoryDb();
    exec(foreign, "CREATE TABLE notes(x)");
    EXPECT_EQ(foreign.importReadOnly(legacyPath).error(), Error::StoreNotEmpty);

    Db missing = memoryDb();
    EXPECT_EQ(missing.importReadOnly(dir.path() / "none.sqlite3").error(), Error::DatabaseOpenFailed);
}

// Keyset pages hold the same rows as offset pages, in both directions and in both orders.
TEST(Db, SeeksPagesByKey) {
    Db db = memoryDb();
    const std::int64_t alex = addPolitician(db, "Alex Sample");
    addFiling(db, "house:1", alex,
              {{.ticker = "AAPL", .txDate = "2024-01-05", .filedDate = "2024-02-01"},
               {.ticker = "AAPL", .txDate = "2024-01-03", .filedDate = "2024-02-03"},
               {.ticker = "AAPL", .txDate = "2024-01-05", .filedDate = "2024-02-01"},
               {.ticker = "AAPL", .txDate = "2024-01-01", .filedDate = "2024-02-02"},
               {.ticker = "AAPL", .txDate = "2024-01-04", .filedDate = "2024-02-01"},
               {.ticker = "AAPL", .txDate = "2024-01-02", .filedDate = "2024-02-03"}});
    for (const TradeFilter& whole : {TradeFilter{.limit = 6}, TradeFilter{.ticker = "aapl", .limit = 6}}) {
        const Rows<TradeRow> all = db.queryTrades(whole).value();
        ASSERT_EQ(all.size(), 6u);
        const TradeOrder order = tradeOrder(whole);
        for (std::size_t at = 0; at < all.size(); ++at) {
            TradeFilter older = whole;
            older.limit = 2;
            older.seek = TradeSeek{tradeKey(all[at], order), SeekDirection::older};
            TradeFilter byOffset = whole;
            byOffset.limit = 2;
            byOffset.offset = static_cast<std::int64_t>(at + 1);
            EXPECT_EQ(ids(db.queryTrades(older).value()), ids(db.queryTrades(byOffset).value())) << at;

            TradeFilter newer = older;
            newer.seek->direction = SeekDirection::newer;
            byOffset.offset = std::max<std::int64_t>(static_cast<std::int64_t>(at) - 2, 0);
            byOffset.limit = static_cast<std::int64_t>(at) - byOffset.offset;
            EXPECT_EQ(ids(db.queryTrades(newer).value()), ids(db.queryTrades(byOffset).value())) << at;
        }
    }
}

} // namespace
} // namespace congress
