// The profile statistics of one politician: how their disclosed trades would have done against
// later prices (scored trades, hit rate, amount-weighted return) and how late they were disclosed.
// `update` recomputes only when the price data behind the numbers changed.
#pragma once

#include "base/result.hpp"
#include "congress/congress.hpp"
#include "market/market_types.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace congress::profile {

// A daily bar as the market history store keeps it: Unix seconds and prices, oldest first.
using Bar = market::market_types::Bar;
static_assert(sizeof(Bar) == 48, "bars are hashed as six 8-byte fields");

// The daily bars held for a ticker (possibly none), valid until the next call of the lookup.
// The revision changes whenever the bars do, so an unchanged revision spares hashing them again;
// 0 vouches for nothing and the bars are hashed on every update.
struct PriceHistory {
    std::span<const Bar> bars;
    std::uint64_t revision = 0;
};
using HistoryLookup = std::function<PriceHistory(std::string_view ticker)>;

struct TickerCount {
    std::string ticker;
    std::uint64_t trades = 0;
};

struct TradeReturn {
    std::int64_t tradeId = 0;
    double value = 0;  // a fraction: 0.05 is five per cent
    double weight = 0; // dollars
};

struct Statistics {
    std::uint64_t scored = 0;
    std::uint64_t unscored = 0;
    double weightedReturn = 0;
    double hitRate = 0;    // 0 to 1
    double averageLag = 0; // days from trade to filing
    std::vector<TradeReturn> returns;
    std::uint64_t historySymbols = 0; // consulted tickers that had bars
};

inline constexpr std::size_t maxConsultedTickers = 40;

struct Model {
    PoliticianSummary politician;
    Rows<TradeRow> trades;
    std::vector<TickerCount> topTickers; // most traded first
    std::vector<std::string> tickers;    // consulted for prices; only the first 40
    std::optional<Statistics> statistics;
    std::optional<std::uint64_t> fingerprint; // of the price data `statistics` came from

    // Recomputes the statistics unless the kept bars of the consulted tickers are unchanged.
    // `now` is Unix seconds. `OutOfMemory` leaves the previous statistics standing.
    base::Result<void> update(const HistoryLookup& history, std::int64_t now);

private:
    // What the fingerprint was last taken over: the window in days and each consulted ticker's
    // revision (0 for no bars). Equal sources mean equal kept bars, so nothing is hashed.
    struct Sources {
        std::size_t window = 0;
        std::vector<std::uint64_t> revisions;
        friend bool operator==(const Sources&, const Sources&) = default;
    };
    std::optional<Sources> sources_;
};

} // namespace congress::profile
