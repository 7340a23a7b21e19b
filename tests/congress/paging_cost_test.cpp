// A scrolled feed reads one window per frame. Its cost is counted in SQLite virtual-machine
// steps, which do not depend on the machine: a window deep in 100,000 trades must cost at most
// 1.5 times one in 1,000.
#include "congress/calendar.hpp"
#include "congress/congress.hpp"

#include "store_fixture.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fmt/format.h>

namespace congress {
namespace {

using namespace congress::testing;

constexpr int politicians = 200;
constexpr int tickers = 50;
constexpr int tradesPerFiling = 10;
constexpr std::int64_t window = 60;

void populate(Db& db, int trades) {
    auto& connection = db.connection();
    ASSERT_TRUE(connection.exec("BEGIN"));
    for (int p = 0; p < politicians; ++p) {
        ASSERT_TRUE(
            db.upsertPolitician({fmt::format("Member {}", p), p % 2 ? Chamber::senate : Chamber::house,
                                 p % 3 ? Party::democrat : Party::republican}));
    }
    auto filing = connection.prepare(
        "INSERT INTO filings(id,chamber,politician_id,filed_date,url,kind,status,fetched_at) "
        "VALUES(?1,'House',?2,?3,'https://disclosures-clerk.house.gov/x.pdf','electronic','parsed',0)");
    auto trade = connection.prepare(
        "INSERT INTO "
        "trades(filing_id,row_idx,politician_id,ticker,asset_name,tx_type,amount_min,amount_max,tx_date,"
        "filed_date) VALUES(?1,?2,?3,?4,'Asset','P',1001,15000,?5,?6)");
    ASSERT_TRUE(filing && trade);
    const std::int64_t start = *calendar::dateTimestamp(2015, 1, 1);
    for (int f = 0; f * tradesPerFiling < trades; ++f) {
        const std::string id = fmt::format("house:{}", f);
        // One politician and one ticker are common, so that their views fill a window in both stores.
        const std::int64_t politician = f % 8 == 0 ? 1 : f % politicians + 1;
        const std::string filed = calendar::dateText(start + (f * 37 % 3650 + 20) * calendar::secondsPerDay);
        ASSERT_TRUE(filing->reset());
        filing->bind(1, id).bind(2, politician).bind(3, filed);
        ASSERT_TRUE(filing->run());
        for (int r = 0; r < tradesPerFiling; ++r) {
            const int n = f * tradesPerFiling + r;
            ASSERT_TRUE(trade->reset());
            trade->bind(1, id).bind(2, std::int64_t{r + 1}).bind(3, politician);
            trade->bind(4, n % 8 == 0 ? std::string{"AAPL"} : fmt::format("T{}", n % tickers));
            trade->bind(5, calendar::dateText(start + (n * 13 % 3650) * calendar::secondsPerDay))
                .bind(6, filed);
            ASSERT_TRUE(trade->run());
        }
    }
    ASSERT_TRUE(connection.exec("COMMIT"));
}

int countStep(void* steps) {
    ++*static_cast<std::uint64_t*>(steps);
    return 0;
}

// The steps of reading the window that follows the middle row of the filter's rows.
std::uint64_t windowCost(Db& db, TradeFilter filter, SeekDirection direction) {
    const std::int64_t total = db.tradeCount(filter).value();
    TradeFilter middle = filter;
    middle.limit = 1;
    middle.offset = total / 2;
    const TradeRow row = db.queryTrades(middle).value().at(0);

    filter.limit = window;
    filter.seek = TradeSeek{tradeKey(row, tradeOrder(filter)), direction};
    std::uint64_t steps = 0;
    sqlite3_progress_handler(db.connection().handle(), 1, countStep, &steps);
    const auto rows = db.queryTrades(filter);
    sqlite3_progress_handler(db.connection().handle(), 0, nullptr, nullptr);
    EXPECT_TRUE(rows);
    EXPECT_EQ(rows->size(), static_cast<std::size_t>(window));
    return steps;
}

TEST(TradePaging, CostsTheSameAtAnyDepth) {
    Db small = memoryDb();
    Db large = memoryDb();
    populate(small, 1000);
    populate(large, 100000);
    ASSERT_EQ(large.stats()->trades, 100000);

    struct Case {
        std::string_view name;
        TradeFilter filter;
        SeekDirection direction;
    };
    const Case cases[] = {
        {"feed", {}, SeekDirection::older},
        {"feed upwards", {}, SeekDirection::newer},
        {"feed of one party", {.party = Party::republican}, SeekDirection::older},
        {"feed of one chamber", {.chamber = Chamber::senate}, SeekDirection::newer},
        {"ticker", {.ticker = "aapl"}, SeekDirection::older},
        {"ticker upwards", {.ticker = "AAPL"}, SeekDirection::newer},
        {"politician", {.politicianId = 1}, SeekDirection::older},
        {"politician upwards", {.politicianId = 1}, SeekDirection::newer},
    };
    for (const Case& c : cases) {
        const std::uint64_t few = windowCost(small, c.filter, c.direction);
        const std::uint64_t many = windowCost(large, c.filter, c.direction);
        EXPECT_LE(static_cast<double>(many), 1.5 * static_cast<double>(few))
            << c.name << ": " << few << " and " << many;
    }
}

} // namespace
} // namespace congress
