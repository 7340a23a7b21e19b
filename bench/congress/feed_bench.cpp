// A scrolled disclosure feed reads one window of rows per frame, starting next to a row it holds.
// The budget: a window in the middle of 100,000 stored trades costs at most 1.5 times one in the
// middle of 1,000. Compare the two "feedWindow" lines.
#include "congress/calendar.hpp"
#include "congress/congress.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace {

using namespace congress;

constexpr int politicians = 200;
constexpr int tradesPerFiling = 10;
constexpr std::int64_t window = 60;

void must(bool ok) {
    if (!ok) std::abort();
}

Db populated(int trades) {
    Db db = Db::openMemory().value();
    auto& connection = db.connection();
    must(connection.exec("BEGIN").has_value());
    for (int p = 0; p < politicians; ++p)
        must(db.upsertPolitician({fmt::format("Member {}", p), Chamber::house, Party::democrat}).has_value());
    auto filing = connection.prepare(
        "INSERT INTO filings(id,chamber,politician_id,filed_date,url,kind,status,fetched_at) "
        "VALUES(?1,'House',?2,?3,'https://disclosures-clerk.house.gov/x.pdf','electronic','parsed',0)");
    auto trade = connection.prepare(
        "INSERT INTO trades(filing_id,row_idx,politician_id,ticker,asset_name,tx_type,amount_min,amount_max,"
        "tx_date,filed_date) VALUES(?1,?2,?3,?4,'Asset','P',1001,15000,?5,?6)");
    must(filing && trade);
    const std::int64_t start = *calendar::dateTimestamp(2015, 1, 1);
    for (int f = 0; f * tradesPerFiling < trades; ++f) {
        const std::string id = fmt::format("house:{}", f);
        const std::string filed = calendar::dateText(start + (f * 37 % 3650 + 20) * calendar::secondsPerDay);
        must(filing->reset().has_value());
        filing->bind(1, id).bind(2, std::int64_t{f % politicians + 1}).bind(3, filed);
        must(filing->run().has_value());
        for (int r = 0; r < tradesPerFiling; ++r) {
            const int n = f * tradesPerFiling + r;
            must(trade->reset().has_value());
            trade->bind(1, id).bind(2, std::int64_t{r + 1}).bind(3, std::int64_t{f % politicians + 1});
            trade->bind(4, fmt::format("T{}", n % 50));
            trade->bind(5, calendar::dateText(start + (n * 13 % 3650) * calendar::secondsPerDay))
                .bind(6, filed);
            must(trade->run().has_value());
        }
    }
    must(connection.exec("COMMIT").has_value());
    return db;
}

void feedWindow(benchmark::State& state) {
    Db db = populated(static_cast<int>(state.range(0)));
    TradeFilter middle;
    middle.limit = 1;
    middle.offset = db.tradeCount({}).value() / 2;
    const TradeRow row = db.queryTrades(middle).value().at(0);
    TradeFilter filter;
    filter.limit = window;
    filter.seek = TradeSeek{tradeKey(row, tradeOrder(filter)), SeekDirection::older};
    for (auto _ : state) {
        auto rows = db.queryTrades(filter);
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(feedWindow)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
