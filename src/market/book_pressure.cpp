#include "market/book_pressure.hpp"

#include "base/clock_units.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace market::book_pressure {
namespace {

using orderflow::Gap;
using orderflow::maxDepthLevels;

bool positive(double value) { return std::isfinite(value) && value > 0; }

std::span<const Level> bidsOf(const DepthSlice& slice) {
    return {slice.bids.data(), std::min<std::size_t>(slice.bidCount, maxDepthLevels)};
}
std::span<const Level> asksOf(const DepthSlice& slice) {
    return {slice.asks.data(), std::min<std::size_t>(slice.askCount, maxDepthLevels)};
}
std::span<const Level> sideOf(const DepthSlice& slice, Side side) {
    return side == Side::bid ? bidsOf(slice) : asksOf(slice);
}

double notional(std::span<const Level> levels) {
    double total = 0;
    for (const Level& level : levels) total += level.price * level.size;
    return total;
}

// The size at exactly this price, 0 when the side has no such level.
double sizeAt(std::span<const Level> levels, double price, bool* found = nullptr) {
    for (const Level& level : levels) {
        if (level.price == price) {
            if (found) *found = true;
            return level.size;
        }
    }
    if (found) *found = false;
    return 0;
}

bool finite(const PressureDetails& details) {
    return std::isfinite(details.added_usd) && std::isfinite(details.disappeared_usd) &&
           (!details.estimated_absorption_usd || std::isfinite(*details.estimated_absorption_usd));
}

bool gapCovers(const FlowView& view, auto&& test) {
    if (!view.gaps) return false;
    return std::any_of(view.gaps->begin(), view.gaps->end(), test);
}

// Keeps the header, drops every measure.
void invalidate(PressureReport& report) {
    PressureReport cleared;
    cleared.contract = report.contract;
    cleared.network = report.network;
    cleared.asof_ms = report.asof_ms;
    cleared.window_ms = report.window_ms;
    cleared.from_ms = report.from_ms;
    cleared.observed_ms = report.observed_ms;
    cleared.pinned = report.pinned;
    cleared.limited_history = report.limited_history;
    cleared.status = Status::invalid;
    report = cleared;
}

// A pulled mark and a counted mark per level position of the newest slice's side: a price that
// fell and rose again is a refill; its first refill also counts the price.
struct RefillMarks {
    std::array<bool, maxDepthLevels> pulled{};
    std::array<bool, maxDepthLevels> counted{};

    void clear() { *this = {}; }

    void update(PressureDetails& details, std::span<const Level> chosen, std::span<const Level> older,
                std::span<const Level> newer, PriceRange range) {
        for (std::size_t j = 0; j < chosen.size(); ++j) {
            const double price = chosen[j].price;
            if (price < range.low || price > range.high) {
                pulled[j] = false;
                continue;
            }
            const double change = sizeAt(newer, price) - sizeAt(older, price);
            if (change < 0) {
                pulled[j] = true;
            } else if (change > 0 && pulled[j]) {
                ++details.refill_cycles;
                if (!counted[j]) ++details.refill_prices;
                counted[j] = true;
                pulled[j] = false;
            }
        }
    }
};

} // namespace

bool validDepth(const DepthSlice& slice) {
    if (slice.time == 0 || slice.bidCount > maxDepthLevels || slice.askCount > maxDepthLevels) return false;
    const auto sideValid = [](std::span<const Level> levels, bool descending) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (!positive(levels[i].price) || !positive(levels[i].size)) return false;
            if (i > 0 && (descending ? levels[i].price >= levels[i - 1].price
                                     : levels[i].price <= levels[i - 1].price))
                return false;
        }
        return std::isfinite(notional(levels));
    };
    const auto bids = bidsOf(slice);
    const auto asks = asksOf(slice);
    if (!sideValid(bids, true) || !sideValid(asks, false)) return false;
    return bids.empty() || asks.empty() || asks[0].price >= bids[0].price;
}

bool tradeCoverage(const FlowView& view, const Trade* firstTrade, std::uint64_t fromMs, std::uint64_t toMs) {
    if (view.started_ms == 0 || view.started_ms > fromMs) return false;
    if (gapCovers(view, [&](const Gap& gap) { return gap.overlaps(fromMs, toMs); })) return false;
    if (view.dropped_trades > 0 && (!firstTrade || firstTrade->time >= fromMs)) return false;
    if (view.dropped_gaps > 0) {
        if (view.gapCount() == 0) return false;
        const Gap& oldest = view.gaps->front();
        if (oldest.open() || oldest.end > fromMs) return false;
    }
    return true;
}

std::optional<PriceRange> compare(PressureDetails& details, std::span<const Level> older,
                                  std::span<const Level> newer) {
    if (older.empty() || newer.empty()) return std::nullopt;
    const auto span = [](std::span<const Level> levels) {
        const auto [low, high] = std::minmax_element(
            levels.begin(), levels.end(), [](const Level& a, const Level& b) { return a.price < b.price; });
        return PriceRange{low->price, high->price};
    };
    const PriceRange a = span(older);
    const PriceRange b = span(newer);
    const PriceRange range{std::max(a.low, b.low), std::min(a.high, b.high)};
    if (range.low > range.high) return std::nullopt;

    ++details.comparable_pairs;
    const auto inside = [&](double price) { return price >= range.low && price <= range.high; };
    for (const Level& level : older) {
        if (!inside(level.price)) continue;
        const double change = sizeAt(newer, level.price) - level.size;
        if (change > 0)
            details.added_usd += level.price * change;
        else
            details.disappeared_usd += level.price * -change;
    }
    for (const Level& level : newer) {
        bool held = false;
        sizeAt(older, level.price, &held);
        if (inside(level.price) && !held) details.added_usd += level.price * level.size;
    }
    return range;
}

void absorption(PressureDetails& details, std::span<const Level> older, std::span<const Level> newer,
                ring::View<Trade> trades, Side side, std::uint64_t fromMs, std::uint64_t toMs) {
    if (older.empty() || newer.empty() || trades.empty() || older[0].price != newer[0].price) return;
    const double price = older[0].price;
    const bool sells = side == Side::bid;

    // Trades in (from, to]; the list is ordered by time.
    auto it = std::upper_bound(trades.begin(), trades.end(), fromMs,
                               [](std::uint64_t time, const Trade& trade) { return time < trade.time; });
    double executed = 0;
    std::uint64_t count = 0;
    for (; it != trades.end() && it->time <= toMs; ++it) {
        if (it->price != price || it->sell != sells) continue;
        executed += it->size;
        ++count;
    }
    if (count == 0) return;
    const double kept = std::max(std::min(newer[0].size - older[0].size + executed, executed), 0.0);
    details.estimated_absorption_usd = details.estimated_absorption_usd.value_or(0) + price * kept;
    details.absorption_executions += count;
    if (details.absorption_source_from_ms == 0) details.absorption_source_from_ms = fromMs;
    details.absorption_source_to_ms = toMs;
}

PressureReport analyze(const FlowView& view, std::uint64_t asofMs, bool pinned) {
    PressureReport report;
    report.contract = view.contract;
    report.network = view.network;
    report.asof_ms = asofMs;
    report.from_ms = asofMs > windowMs ? asofMs - windowMs : 0;
    report.pinned = pinned;
    report.status = Status::no_observations;

    if (asofMs == 0 || view.as_of_ms == 0 || (view.trades.empty() && view.depth.empty())) return report;
    if (view.as_of_ms < asofMs) {
        invalidate(report);
        return report;
    }
    if (pinned && (view.started_ms == 0 || view.started_ms > asofMs)) return report;
    if (!pinned && !view.connected) {
        report.status = Status::disconnected;
        return report;
    }
    const auto gapAt = [&](std::uint64_t instant) {
        return gapCovers(
            view, [&](const Gap& gap) { return gap.start <= asofMs && (gap.open() || gap.end > instant); });
    };
    if (gapAt(asofMs)) {
        report.status = Status::gap;
        return report;
    }

    // The window starts after the last gap that ended inside it.
    std::uint64_t from = std::max(view.started_ms, report.from_ms);
    if (view.dropped_gaps > 0) {
        report.limited_history = true;
        if (view.gapCount() == 0 || view.gaps->front().open() || view.gaps->front().end > asofMs) {
            report.status = Status::gap;
            return report;
        }
        from = std::max(from, view.gaps->front().end);
    }
    for (std::size_t i = 0; i < view.gapCount(); ++i) {
        const Gap& gap = (*view.gaps)[i];
        if (!gap.open() && gap.end > from && gap.end <= asofMs) from = gap.end;
    }
    report.from_ms = from;
    report.observed_ms = asofMs - from;

    const Trade* first = view.trades.empty() ? nullptr : &view.trades.front();
    Pace& pace = report.pace;
    pace.complete = tradeCoverage(view, first, from, asofMs);
    auto trade = std::lower_bound(view.trades.begin(), view.trades.end(), from,
                                  [](const Trade& held, std::uint64_t time) { return held.time < time; });
    for (; trade != view.trades.end() && trade->time <= asofMs; ++trade) {
        const double value = trade->price * trade->size;
        if (!positive(trade->price) || !positive(trade->size) || !std::isfinite(value)) {
            invalidate(report);
            return report;
        }
        ++pace.trade_count;
        if (trade->sell) {
            ++pace.sell_count;
            pace.sell_base += trade->size;
            pace.sell_usd += value;
        } else {
            ++pace.buy_count;
            pace.buy_base += trade->size;
            pace.buy_usd += value;
        }
    }
    if (!std::isfinite(pace.buy_base) || !std::isfinite(pace.sell_base) || !std::isfinite(pace.buy_usd) ||
        !std::isfinite(pace.sell_usd)) {
        invalidate(report);
        return report;
    }
    if (pace.complete && from < asofMs) {
        const double seconds = static_cast<double>(asofMs - from) / base::clock_units::msPerSecond;
        pace.trades_per_second = static_cast<double>(pace.trade_count) / seconds;
        pace.buy_per_second = static_cast<double>(pace.buy_count) / seconds;
        pace.sell_per_second = static_cast<double>(pace.sell_count) / seconds;
    }

    // The newest slice at or before asof.
    const auto afterAsof =
        std::upper_bound(view.depth.begin(), view.depth.end(), asofMs,
                         [](std::uint64_t time, const DepthSlice& slice) { return time < slice.time; });
    if (afterAsof == view.depth.begin()) return report;
    const std::size_t chosenIndex = afterAsof.index() - 1;
    const DepthSlice& chosen = view.depth[chosenIndex];
    if (!validDepth(chosen)) {
        invalidate(report);
        return report;
    }
    report.depth_source_ms = chosen.time;
    report.depth_received_ms = chosen.receipt;
    if (gapAt(chosen.time)) {
        report.status = Status::gap;
        return report;
    }
    // A slice is good through the end of its lifetime: exactly 10 s old is still ready.
    if (asofMs - chosen.time > orderflow::sliceLifetimeMs || asofMs > chosen.validUntil) {
        report.status = Status::stale;
        return report;
    }
    report.status = Status::ready;

    report.bid_usd = notional(bidsOf(chosen));
    report.ask_usd = notional(asksOf(chosen));
    const double total = report.bid_usd + report.ask_usd;
    if (!std::isfinite(total)) {
        invalidate(report);
        return report;
    }
    if (chosen.bidCount > 0 && chosen.askCount > 0 && total > 0) {
        report.bid_share = report.bid_usd / total;
        report.imbalance = (report.bid_usd - report.ask_usd) / total;
    }

    const auto firstSlice =
        std::lower_bound(view.depth.begin(), afterAsof, from,
                         [](const DepthSlice& slice, std::uint64_t time) { return slice.time < time; });
    const std::size_t firstIndex = firstSlice.index();
    report.full_snapshots = chosenIndex + 1 - std::min(firstIndex, chosenIndex + 1);
    if (view.dropped_depth > 0 && view.depth.front().time > from) report.limited_history = true;

    RefillMarks bidMarks;
    RefillMarks askMarks;
    for (std::size_t i = firstIndex; i + 1 <= chosenIndex && i + 1 < view.depth.size(); ++i) {
        const DepthSlice& older = view.depth[i];
        const DepthSlice& newer = view.depth[i + 1];
        if (!validDepth(older) || !validDepth(newer) || newer.time <= older.time) continue;
        const bool broken = newer.time - older.time > orderflow::sliceLifetimeMs ||
                            newer.time > older.validUntil || gapCovers(view, [&](const Gap& gap) {
                                return gap.start <= newer.time && (gap.open() || gap.end > older.time);
                            });
        if (broken) {
            bidMarks.clear();
            askMarks.clear();
            continue;
        }
        for (const Side side : {Side::bid, Side::ask}) {
            PressureDetails& details = side == Side::bid ? report.bid : report.ask;
            RefillMarks& marks = side == Side::bid ? bidMarks : askMarks;
            const auto olderSide = sideOf(older, side);
            const auto newerSide = sideOf(newer, side);
            if (const auto range = compare(details, olderSide, newerSide)) {
                if (report.comparison_from_ms == 0) report.comparison_from_ms = older.time;
                report.comparison_to_ms = newer.time;
                marks.update(details, sideOf(chosen, side), olderSide, newerSide, *range);
            } else {
                marks.clear();
            }
            if (tradeCoverage(view, first, older.time, newer.time))
                absorption(details, olderSide, newerSide, view.trades, side, older.time, newer.time);
        }
    }

    if (!finite(report.bid) || !finite(report.ask)) invalidate(report);
    return report;
}

} // namespace market::book_pressure
