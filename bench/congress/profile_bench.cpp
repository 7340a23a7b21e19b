// A drawn profile asks for its statistics every frame. The budget: while no price series changed,
// an update reads no bars, so it costs a small part of hashing the held history once. Compare
// "profileFrame" with "profileHash", both over 40 tickers of 4000 daily bars.
#include "congress/calendar.hpp"
#include "congress/profile.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace congress;
using profile::Bar;

constexpr int tickers = 40;
constexpr int barsPerTicker = 4000;
constexpr std::int64_t day = calendar::secondsPerDay;

struct Held {
    std::map<std::string, std::vector<Bar>, std::less<>> bars;
    std::uint64_t revision = 0; // 0: the lookup vouches for nothing, so every update hashes
};

profile::Model model(const Held& held, std::int64_t now) {
    profile::Model m;
    for (const auto& [ticker, bars] : held.bars) {
        m.tickers.push_back(ticker);
        TradeRow trade;
        trade.id = static_cast<std::int64_t>(m.trades.size()) + 1;
        trade.ticker = ticker;
        trade.side = TxType::purchase;
        trade.txTimestamp = now - 3000 * day;
        trade.filedTimestamp = trade.txTimestamp + 30 * day;
        m.trades.push_back(trade);
    }
    return m;
}

Held held(std::int64_t now) {
    Held h;
    for (int t = 0; t < tickers; ++t) {
        std::vector<Bar>& bars = h.bars[fmt::format("T{}", t)];
        for (int i = 0; i < barsPerTicker; ++i) {
            const double close = 100 + (i % 37);
            bars.push_back({now - (barsPerTicker - i) * day, close, close, close, close, 1});
        }
    }
    return h;
}

void run(benchmark::State& state, std::uint64_t revision) {
    const std::int64_t now = *calendar::dateTimestamp(2026, 6, 1);
    Held h = held(now);
    h.revision = revision;
    const profile::HistoryLookup lookup = [&h](std::string_view ticker) -> profile::PriceHistory {
        const auto found = h.bars.find(ticker);
        return {found->second, h.revision};
    };
    profile::Model m = model(h, now);
    if (!m.update(lookup, now) || !m.statistics || m.statistics->scored != tickers) std::abort();
    for (auto _ : state) {
        auto updated = m.update(lookup, now);
        benchmark::DoNotOptimize(updated);
    }
}

void profileFrame(benchmark::State& state) { run(state, 1); }
void profileHash(benchmark::State& state) { run(state, 0); }

} // namespace

BENCHMARK(profileFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(profileHash)->Unit(benchmark::kMicrosecond);
