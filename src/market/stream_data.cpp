// What the public stream keeps of its messages: quotes, asset contexts with their histories,
// queued candles and the depth slices handed to the order flow.
#include "base/clock_units.hpp"
#include "market/public_stream.hpp"

#include "market/stream_lists.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace market::public_stream {
namespace {

using namespace lists;

} // namespace

Result<void> Controller::quote(std::uint64_t security, double price, std::optional<double> previousDay,
                               std::int64_t timeS) {
    if (!std::isfinite(price) || price <= 0) return {};
    ++quoteCount_;
    if (security < quoteSlots_.size() && quoteSlots_[security] != 0) {
        PublicQuote& held = quotes_[quoteSlots_[security] - 1];
        if (timeS >= held.time) {
            held.price = price;
            held.time = timeS;
            if (previousDay) held.previousDay = previousDay;
        }
        return {};
    }
    try {
        if (security >= quoteSlots_.size()) quoteSlots_.resize(security + 1, 0);
        quotes_.push_back({security, price, previousDay, timeS});
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    quoteSlots_[security] = static_cast<std::uint32_t>(quotes_.size());
    return {};
}

std::vector<PublicQuote> Controller::takeQuotes() {
    quoteSlots_.clear();
    return std::exchange(quotes_, {});
}

std::vector<Candle> Controller::takeCandles() { return std::exchange(candles_, {}); }

Result<void> Controller::receiveMetrics(const Registry& registry, std::uint64_t security,
                                        const json::Value& context, std::int64_t timeS) {
    const std::uint64_t timeMs =
        static_cast<std::uint64_t>(std::max<std::int64_t>(timeS, 0)) * base::clock_units::msPerSecond;
    Metric* metric = findMetric(security);
    if (!metric || metric->time > timeMs) return {};

    const auto read = [&](std::string_view key) -> std::optional<double> {
        const json::Value* value = context.find(key);
        return value ? json::number(*value) : std::nullopt;
    };
    const auto above = [](std::optional<double> value, double floor,
                          bool inclusive) -> std::optional<double> {
        if (!value || !(inclusive ? *value >= floor : *value > floor)) return std::nullopt;
        return value;
    };
    metric->markPx = above(read("markPx"), 0, false);
    metric->oraclePx = above(read("oraclePx"), 0, false);
    metric->prevDayPx = above(read("prevDayPx"), 0, false);
    metric->dayNtlVlm = above(read("dayNtlVlm"), 0, true);
    metric->openInterest = above(read("openInterest"), 0, true);
    metric->funding = read("funding");
    metric->time = timeMs;

    if (!metric->history) {
        const orderflow::Identity identity =
            TRY(orderflow::Identity::make(contractOf(registry, security).value_or(""), live_));
        try {
            metric->history = std::make_unique<activity::History>(identity);
        } catch (const std::bad_alloc&) {
            return base::fail(Error::OutOfMemory);
        }
    }
    activity::History& history = *metric->history;
    if (!history.live()) history.resume(timeMs);

    if (timeMs < 1 || timeMs > orderflow::maxTime) return base::fail(Error::InvalidActivityClock);
    const auto bad = [](std::optional<double> value) { return value && !std::isfinite(*value); };
    if (bad(metric->markPx) || bad(metric->funding) || bad(metric->openInterest) || bad(metric->dayNtlVlm) ||
        (metric->markPx && *metric->markPx <= 0) || (metric->dayNtlVlm && *metric->dayNtlVlm < 0) ||
        (metric->openInterest && *metric->openInterest < 0))
        return base::fail(Error::InvalidActivityValue);
    TRY(history.record({timeMs, metric->markPx, metric->funding, metric->openInterest, metric->dayNtlVlm}));
    changed_ = true;
    return {};
}

Result<void> Controller::applyContexts(const Registry& registry, const json::Value& contexts,
                                       std::int64_t timeS) {
    const json::Object* object = contexts.asObject();
    if (!object) return {};
    const auto quoteFrom = [&](std::uint64_t security, const json::Value& context) -> Result<void> {
        const json::Value* mark = context.isObject() ? context.find("markPx") : nullptr;
        if (const auto price = mark ? json::number(*mark) : std::nullopt)
            TRY(quote(security, *price, std::nullopt, timeS));
        return {};
    };
    // Each contract reads its first member. Without repeated keys the members are visited
    // directly, which spares a look-up per registry record.
    if (!object->hasDuplicateKeys()) {
        for (const json::Member& member : object->members())
            if (const auto security = registry.findContract(member.key))
                TRY(quoteFrom(*security, member.value));
        return {};
    }
    for (std::size_t security = 0; security < registry.count(); ++security) {
        const auto contract = contractOf(registry, security);
        if (!contract) continue;
        if (const json::Value* context = object->find(*contract)) TRY(quoteFrom(security, *context));
    }
    return {};
}

Result<void> Controller::queueCandle(std::uint64_t security, Timeframe timeframe, const Bar& bar) {
    for (Candle& queued : candles_) {
        if (queued.security == security && queued.timeframe == timeframe && queued.bar.time == bar.time) {
            queued.bar = bar;
            return {};
        }
    }
    if (candles_.size() >= maxQueuedCandles) return base::fail(Error::CandleQueueFull);
    return append(candles_, Candle{security, bar, timeframe});
}

Result<void> Controller::recordDepth(std::uint64_t security, const Book& snapshot, std::uint64_t receiptMs) {
    FlowSlot* slot = findFlow(security);
    if (!slot || !slot->flow) return {};
    // The snapshot's levels were read and checked once as exact decimals; the flow keeps floats.
    const auto toDouble = [](const trading::crypto_protocol::Decimal& value) {
        constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                     1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        return static_cast<double>(value.mantissa) / powers[std::min<std::size_t>(value.scale, 18)];
    };
    orderflow::DepthSlice slice;
    slice.time = snapshot.venueTime;
    const auto copySide = [&](std::span<const trading::crypto_model::BookLevel> levels, auto& out) {
        for (std::size_t i = 0; i < levels.size(); ++i)
            out[i] = {toDouble(levels[i].priceValue), toDouble(levels[i].sizeValue)};
        return levels.size();
    };
    slice.bidCount = copySide(snapshot.bidLevels(), slice.bids);
    slice.askCount = copySide(snapshot.askLevels(), slice.asks);
    if (TRY(slot->flow->recordDepth(slice, receiptMs))) TRY(slot->radar.depth(slice, receiptMs));
    return {};
}

// ---- Look-ups --------------------------------------------------------------------------------------

namespace {

template <typename List>
auto* findIn(List& list, std::uint64_t security) {
    for (auto& entry : list)
        if (entry.security == security) return &entry;
    return static_cast<decltype(&list.front())>(nullptr);
}

} // namespace

PublicBook* Controller::findBook(std::uint64_t security) { return findIn(books_, security); }
FlowSlot* Controller::findFlow(std::uint64_t security) { return findIn(flows_, security); }
Metric* Controller::findMetric(std::uint64_t security) { return findIn(metrics_, security); }
const PublicBook* Controller::book(std::uint64_t security) const { return findIn(books_, security); }
const FlowSlot* Controller::flow(std::uint64_t security) const { return findIn(flows_, security); }
const Metric* Controller::metric(std::uint64_t security) const { return findIn(metrics_, security); }

} // namespace market::public_stream
