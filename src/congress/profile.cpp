#include "congress/profile.hpp"

#include "congress/calendar.hpp"
#include "congress/text_util.hpp"

#include "base/hash.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace congress::profile {
namespace {

constexpr std::int64_t minWindowDays = 30;
constexpr std::int64_t maxWindowDays = 3990;
constexpr std::int64_t windowMarginDays = 10;
constexpr std::int64_t emptyWindowDays = 400;
constexpr double openRangeFactor = 1.5;

std::int64_t dayNumber(std::int64_t unixSeconds) {
    return unixSeconds / calendar::secondsPerDay - (unixSeconds % calendar::secondsPerDay < 0 ? 1 : 0);
}

// Days of bars kept per ticker: back to the earliest trade, within 30 .. 3990 days, plus 10.
std::size_t windowDays(const Rows<TradeRow>& trades, std::int64_t now) {
    if (trades.empty()) return emptyWindowDays;
    const auto earliest =
        std::min_element(trades.begin(), trades.end(),
                         [](const TradeRow& a, const TradeRow& b) { return a.txTimestamp < b.txTimestamp; });
    const std::int64_t days = dayNumber(now) - dayNumber(earliest->txTimestamp);
    return static_cast<std::size_t>(std::clamp(days, minWindowDays, maxWindowDays) + windowMarginDays);
}

std::span<const Bar> lastBars(std::span<const Bar> bars, std::size_t window) {
    return bars.size() > window ? bars.last(window) : bars;
}

struct Priced {
    std::string_view ticker;
    std::vector<Bar> bars;
};

double direction(TxType side) {
    if (side == TxType::purchase) return 1;
    if (side == TxType::sale || side == TxType::salePartial) return -1;
    return 0;
}

double weightOf(const TradeRow& trade) {
    if (!trade.amount) return 1.0;
    const auto min = static_cast<double>(trade.amount->min);
    return trade.amount->max ? (min + static_cast<double>(*trade.amount->max)) / 2 : openRangeFactor * min;
}

bool usable(const Bar& bar) { return std::isfinite(bar.close) && bar.close > 0; }

// The directional return of a trade from its day's close (or the last before) to the latest.
std::optional<double> tradeReturn(const TradeRow& trade, std::span<const Bar> bars) {
    const Bar* entry = nullptr;
    const Bar* exit = nullptr;
    for (const Bar& bar : bars) {
        if (!usable(bar)) continue;
        if (bar.time < trade.txTimestamp + calendar::secondsPerDay) entry = &bar;
        exit = &bar;
    }
    if (entry == nullptr || exit == nullptr || exit->time < trade.txTimestamp) return std::nullopt;
    return direction(trade.side) * (exit->close / entry->close - 1);
}

} // namespace

base::Result<void> Model::update(const HistoryLookup& history, std::int64_t now) try {
    const std::size_t window = windowDays(trades, now);
    const std::size_t consulted = std::min(tickers.size(), maxConsultedTickers);

    // A frame asks for the numbers again and again: while every series reports the revision it
    // had, the kept bars are the ones hashed last time, and they are not read at all.
    if (fingerprint && sources_ && sources_->window == window && sources_->revisions.size() == consulted) {
        bool same = true;
        for (std::size_t i = 0; i < consulted && same; ++i) {
            const PriceHistory held = history(tickers[i]);
            same = (held.bars.empty() ? 0 : held.revision) == sources_->revisions[i];
        }
        if (same) return {};
    }

    // Each ticker's bars are hashed before the lookup runs again: a later lookup may start a
    // request whose answer changes an earlier ticker's bars.
    base::Hasher hasher;
    Sources sources{window, {}};
    bool vouched = true;
    for (std::size_t i = 0; i < consulted; ++i) {
        const PriceHistory held = history(tickers[i]);
        const std::span<const Bar> kept = lastBars(held.bars, window);
        hasher.bytes(tickers[i]);
        hasher.u64(kept.size());
        hasher.bytes({reinterpret_cast<const char*>(kept.data()), kept.size_bytes()});
        sources.revisions.push_back(held.bars.empty() ? 0 : held.revision);
        if (!held.bars.empty() && held.revision == 0) vouched = false;
    }
    const std::optional<Sources> seen = vouched ? std::optional{std::move(sources)} : std::nullopt;
    if (fingerprint == hasher.value()) {
        sources_ = seen;
        return {};
    }

    // The same bars, copied for the scoring pass.
    std::vector<Priced> priced;
    for (std::size_t i = 0; i < consulted; ++i) {
        const std::span<const Bar> kept = lastBars(history(tickers[i]).bars, window);
        if (!kept.empty()) priced.push_back({tickers[i], {kept.begin(), kept.end()}});
    }

    Statistics next;
    next.historySymbols = priced.size();
    double lagDays = 0;
    double weightedSum = 0;
    double weights = 0;
    std::uint64_t hits = 0;
    for (const TradeRow& trade : trades) {
        // The lag is counted in whole days, rounded down.
        const std::int64_t wholeDays = (trade.filedTimestamp - trade.txTimestamp) / calendar::secondsPerDay;
        lagDays += static_cast<double>(wholeDays);
        std::optional<double> value;
        if (direction(trade.side) != 0 && trade.ticker && trade.txTimestamp != 0) {
            const auto found = std::find_if(priced.begin(), priced.end(), [&](const Priced& p) {
                return text_util::equalsIgnoringCase(p.ticker, *trade.ticker);
            });
            if (found != priced.end()) value = tradeReturn(trade, found->bars);
        }
        const double weight = weightOf(trade);
        if (!value || !std::isfinite(*value) || !std::isfinite(weight)) {
            ++next.unscored;
            continue;
        }
        next.returns.push_back({trade.id, *value, weight});
        weightedSum += *value * weight;
        weights += weight;
        if (*value > 0) ++hits;
    }
    next.scored = next.returns.size();
    next.weightedReturn = weights > 0 ? weightedSum / weights : 0;
    next.hitRate = next.scored > 0 ? static_cast<double>(hits) / static_cast<double>(next.scored) : 0;
    next.averageLag = trades.empty() ? 0 : lagDays / static_cast<double>(trades.size());
    statistics = std::move(next);
    fingerprint = hasher.value();
    sources_ = seen;
    return {};
} catch (const std::bad_alloc&) {
    return base::fail(base::Error::OutOfMemory);
}

} // namespace congress::profile
