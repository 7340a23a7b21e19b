// Book pressure over the last 30 s of a contract's recorded order flow: the balance of visible
// bid and ask depth, the pace of buying and selling, depth added and pulled between consecutive
// snapshots, refills of pulled levels and volume absorbed at an unchanged best price. It reads a
// FlowView only, and says plainly when it cannot answer: no observations, disconnected, gap,
// stale or invalid. Times are Unix milliseconds.
#pragma once

#include "market/orderflow.hpp"

#include <boost/describe.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace market::book_pressure {

using orderflow::DepthSlice;
using orderflow::FlowView;
using orderflow::Level;
using orderflow::Trade;

inline constexpr std::uint64_t windowMs = 30000;

enum class Status : std::uint8_t { ready, no_observations, disconnected, stale, gap, invalid };
enum class Side : std::uint8_t { bid, ask };

struct PressureDetails {
    double added_usd = 0;
    double disappeared_usd = 0;
    std::uint64_t comparable_pairs = 0;
    std::uint64_t refill_cycles = 0;
    std::uint64_t refill_prices = 0;
    std::optional<double> estimated_absorption_usd;
    std::uint64_t absorption_executions = 0;
    std::uint64_t absorption_source_from_ms = 0;
    std::uint64_t absorption_source_to_ms = 0;

    friend bool operator==(const PressureDetails&, const PressureDetails&) = default;
};
// Described so that a reply writes a side's figures under their own names.
BOOST_DESCRIBE_STRUCT(PressureDetails, (),
                      (added_usd, disappeared_usd, comparable_pairs, refill_cycles, refill_prices,
                       estimated_absorption_usd, absorption_executions, absorption_source_from_ms,
                       absorption_source_to_ms))

// The pace of buying and selling inside the window; the rates only when the trades cover it.
struct Pace {
    std::uint64_t trade_count = 0;
    std::uint64_t buy_count = 0;
    std::uint64_t sell_count = 0;
    double buy_base = 0;
    double sell_base = 0;
    double buy_usd = 0;
    double sell_usd = 0;
    std::optional<double> trades_per_second;
    std::optional<double> buy_per_second;
    std::optional<double> sell_per_second;
    bool complete = false; // recorded trades cover the whole window
};
// Described so that a reply writes the pace under its own names.
BOOST_DESCRIBE_STRUCT(Pace, (),
                      (trade_count, buy_count, sell_count, buy_base, sell_base, buy_usd, sell_usd,
                       trades_per_second, buy_per_second, sell_per_second, complete))

struct PressureReport {
    std::string_view contract; // the FlowView's, valid as long as its Flow
    bool network = false;
    bool pinned = false; // asked for a chosen past instant
    std::uint64_t asof_ms = 0;
    Status status = Status::no_observations;
    std::uint64_t window_ms = windowMs;
    std::uint64_t from_ms = 0;
    std::uint64_t observed_ms = 0;
    std::uint64_t depth_source_ms = 0;
    std::uint64_t depth_received_ms = 0;
    std::uint64_t full_snapshots = 0;
    std::uint64_t comparison_from_ms = 0;
    std::uint64_t comparison_to_ms = 0;
    bool limited_history = false; // older records were dropped; the window may be incomplete
    double bid_usd = 0;
    double ask_usd = 0;
    std::optional<double> bid_share;
    std::optional<double> imbalance;
    Pace pace;
    PressureDetails bid;
    PressureDetails ask;
};
// Described so that a reply writes the measures under their own names; the scope, instant and
// status before them are the reply's to word.
BOOST_DESCRIBE_STRUCT(PressureReport, (),
                      (window_ms, from_ms, observed_ms, depth_source_ms, depth_received_ms, full_snapshots,
                       comparison_from_ms, comparison_to_ms, limited_history, bid_usd, ask_usd, bid_share,
                       imbalance, pace, bid, ask))

// Callers pass pinned false and asof now for a live view, pinned true and the chosen instant for
// a recorded one. Never fails: every problem is a status.
PressureReport analyze(const FlowView& view, std::uint64_t asofMs, bool pinned);

// Time set, at most 20 levels a side, positive finite prices and sizes, bids strictly descending,
// asks strictly ascending, finite side notionals and an uncrossed best pair.
bool validDepth(const DepthSlice& slice);

// True when the recorded trades are known to cover [from, to]: the Flow started by then, no gap
// overlaps it, and nothing dropped from the trade list or the gap ring could have fallen inside.
bool tradeCoverage(const FlowView& view, const Trade* firstTrade, std::uint64_t fromMs, std::uint64_t toMs);

struct PriceRange {
    double low = 0;
    double high = 0;
};

// One side of two snapshots over the prices both span: depth added and depth that disappeared.
// None when a side is empty or the spans do not overlap.
std::optional<PriceRange> compare(PressureDetails& details, std::span<const Level> older,
                                  std::span<const Level> newer);

// Volume executed at an unchanged best price between two snapshots that the level did not lose:
// never more than was executed, never negative.
void absorption(PressureDetails& details, std::span<const Level> older, std::span<const Level> newer,
                ring::View<Trade> trades, Side side, std::uint64_t fromMs, std::uint64_t toMs);

} // namespace market::book_pressure
