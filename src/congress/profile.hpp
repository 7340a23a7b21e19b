// The profile statistics of one politician: how their disclosed trades would have done against
// later prices (scored trades, hit rate, amount-weighted return) and how late they were disclosed.
// `update` recomputes only when the price data behind the numbers changed.
#pragma once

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

// The daily bars held for a ticker (possibly none), valid until the next call.
using HistoryLookup = std::function<std::span<const Bar>(std::string_view ticker)>;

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
    // `now` is Unix seconds.
    void update(const HistoryLookup& history, std::int64_t now);
};

} // namespace congress::profile
