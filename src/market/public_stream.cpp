// The public stream's subscriptions, connection lifecycle and stored data. Message handling is in
// stream_messages.cpp, the merged books in public_book.cpp.
#include "market/public_stream.hpp"

#include "base/result.hpp"
#include "market/endpoints.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace market::public_stream {
namespace {

using request_token::TokenTag;

template <typename T>
bool contains(const std::vector<T>& set, const T& value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Removes the entry at `index` by moving the last one into its place: these lists carry no order.
template <typename T>
void swapRemove(std::vector<T>& list, std::size_t index) {
    if (index + 1 != list.size()) list[index] = std::move(list.back());
    list.pop_back();
}

template <typename T>
Result<void> append(std::vector<T>& list, T value) {
    try {
        list.push_back(std::move(value));
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    return {};
}

template <typename T>
Result<void> copyInto(std::vector<T>& target, const std::vector<T>& source) {
    try {
        target = source;
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    return {};
}

std::optional<std::string_view> contractOf(const Registry& registry, std::uint64_t security) {
    const securities::Symbol* record = registry.at(security);
    if (!record || !record->contract) return std::nullopt;
    return record->contract;
}

std::uint64_t clampedMs(std::int64_t atS) {
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(atS, 0, maxUnixSeconds)) * 1000;
}

} // namespace

std::string_view intervalText(Timeframe timeframe) {
    switch (timeframe) {
    case Timeframe::m1:
        return "1m";
    case Timeframe::m5:
        return "5m";
    case Timeframe::m15:
        return "15m";
    case Timeframe::m30:
        return "30m";
    case Timeframe::h1:
        return "1h";
    case Timeframe::h4:
        return "4h";
    case Timeframe::d1:
        return "1d";
    case Timeframe::w1:
        return "1w";
    case Timeframe::mn1:
        return "1M";
    }
    return "1d";
}

Result<std::string> subscriptionText(std::string_view type, std::optional<std::string_view> coin,
                                     bool subscribe, std::optional<std::string_view> interval,
                                     bool fast) try {
    std::string text = subscribe ? R"({"method":"subscribe","subscription":{"type":)"
                                 : R"({"method":"unsubscribe","subscription":{"type":)";
    json::appendQuoted(text, type);
    if (coin) {
        text += R"(,"coin":)";
        json::appendQuoted(text, *coin);
    }
    if (interval) {
        text += R"(,"interval":)";
        json::appendQuoted(text, *interval);
    }
    if (fast) text += R"(,"fast":true)";
    text += "}}";
    return text;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Controller::Controller(Transport transport, Decoders decoders)
    : transport_(std::move(transport)), decoders_(std::move(decoders)) {}

// ---- Wishes --------------------------------------------------------------------------------------

Result<void> Controller::want(const Registry& registry, std::uint64_t security, Timeframe timeframe) {
    if (security >= registry.count()) return base::fail(Error::UnknownSecurity);
    if (!contractOf(registry, security)) return {};
    const Wanted pair{security, timeframe};
    if (contains(wantedCandles_, pair)) return {};
    if (wantedCandles_.size() >= maxCandleWishes) return base::fail(Error::TooManyChartSubscriptions);
    TRY(wantMetrics(registry, security));
    return append(wantedCandles_, pair);
}

Result<void> Controller::wantMetrics(const Registry& registry, std::uint64_t security) {
    if (security >= registry.count()) return base::fail(Error::UnknownSecurity);
    if (!contractOf(registry, security)) return base::fail(Error::NoVenueContract);
    if (contains(wantedContexts_, security)) return {};
    if (wantedContexts_.size() >= maxContextWishes) return base::fail(Error::TooManyContextSubscriptions);
    return append(wantedContexts_, security);
}

Result<void> Controller::wantFlow(const Registry& registry, std::uint64_t security) {
    if (contains(wantedFlows_, security)) return {};
    if (wantedFlows_.size() >= maxFlowWishes) return base::fail(Error::TooManyFlowSubscriptions);
    if (security >= registry.count()) return base::fail(Error::UnknownSecurity);
    if (!contractOf(registry, security)) return base::fail(Error::NoVenueContract);
    if (!contains(wantedBooks_, security)) {
        if (wantedBooks_.size() >= maxBookWishes) return base::fail(Error::TooManyBookSubscriptions);
        TRY(wantMetrics(registry, security));
        TRY(append(wantedBooks_, security));
    }
    return append(wantedFlows_, security);
}

void Controller::clearWishes() {
    wantedCandles_.clear();
    wantedContexts_.clear();
    wantedBooks_.clear();
    wantedFlows_.clear();
}

// ---- Messages sent -------------------------------------------------------------------------------

Result<void> Controller::send(std::uint64_t id, const std::string& text) {
    if (transport_.send) transport_.send(id, text);
    return {};
}

Result<void> Controller::subscribeCandle(const Registry& registry, const Wanted& pair, bool on) {
    const auto coin = contractOf(registry, pair.security);
    if (!coin) return {};
    return send(main_.id, TRY(subscriptionText("candle", coin, on, intervalText(pair.timeframe))));
}

Result<void> Controller::subscribe(const Registry& registry, std::string_view type, std::uint64_t security,
                                   bool on) {
    const auto coin = contractOf(registry, security);
    if (!coin) return {};
    return send(main_.id, TRY(subscriptionText(type, coin, on)));
}

Result<void> Controller::subscribeBook(const Registry& registry, std::uint64_t security, bool on) {
    TRY(subscribe(registry, "l2Book", security, on));
    return subscribe(registry, "bbo", security, on);
}

Result<void> Controller::subscribeFast(const Registry& registry, std::uint64_t security, bool on) {
    const auto coin = contractOf(registry, security);
    if (!coin) return {};
    return send(fast_.id, TRY(subscriptionText("l2Book", coin, on, std::nullopt, true)));
}

// ---- Bringing the active sets in line ------------------------------------------------------------

Result<void> Controller::syncSubscriptions(const Registry& registry, std::int64_t nowS) {
    TRY(syncCandles(registry));
    TRY(syncContexts(registry));
    TRY(syncFlows(registry, nowS));
    return syncBooks(registry);
}

Result<void> Controller::syncCandles(const Registry& registry) {
    for (const Wanted& pair : activeCandles_)
        if (!contains(wantedCandles_, pair)) TRY(subscribeCandle(registry, pair, false));
    for (const Wanted& pair : wantedCandles_)
        if (!contains(activeCandles_, pair)) TRY(subscribeCandle(registry, pair, true));
    return copyInto(activeCandles_, wantedCandles_);
}

Result<void> Controller::syncContexts(const Registry& registry) {
    for (const std::uint64_t security : activeContexts_)
        if (!contains(wantedContexts_, security)) TRY(subscribe(registry, "activeAssetCtx", security, false));
    for (std::size_t i = metrics_.size(); i-- > 0;)
        if (!contains(wantedContexts_, metrics_[i].security)) swapRemove(metrics_, i);
    for (const std::uint64_t security : wantedContexts_) {
        if (contains(activeContexts_, security)) continue;
        if (!findMetric(security)) TRY(append(metrics_, Metric{.security = security}));
        TRY(subscribe(registry, "activeAssetCtx", security, true));
    }
    return copyInto(activeContexts_, wantedContexts_);
}

Result<void> Controller::syncFlows(const Registry& registry, std::int64_t nowS) {
    const std::uint64_t nowMs = clampedMs(nowS);
    for (std::size_t i = flows_.size(); i-- > 0;) {
        const std::uint64_t security = flows_[i].security;
        if (contains(wantedFlows_, security)) continue;
        if (contains(activeFlows_, security)) TRY(subscribe(registry, "trades", security, false));
        swapRemove(flows_, i);
    }
    for (const std::uint64_t security : wantedFlows_) {
        if (contains(activeFlows_, security)) continue;
        if (FlowSlot* slot = findFlow(security); slot && slot->flow) {
            // Left from an earlier connection: recording resumes with a fresh warm-up.
            slot->radar.reset(nowMs);
            if (!slot->flow->live()) slot->flow->resume(nowMs);
        } else {
            const auto contract = contractOf(registry, security);
            const orderflow::Identity identity = TRY(orderflow::Identity::make(contract.value_or(""), live_));
            try {
                flows_.push_back(FlowSlot{security, std::make_unique<orderflow::Flow>(identity, nowMs),
                                          activity::Radar{identity, nowMs}});
            } catch (const std::bad_alloc&) {
                return base::fail(Error::OutOfMemory);
            }
        }
        TRY(subscribe(registry, "trades", security, true));
    }
    return copyInto(activeFlows_, wantedFlows_);
}

Result<void> Controller::syncBooks(const Registry& registry) {
    for (std::size_t i = activeBooks_.size(); i-- > 0;) {
        const std::uint64_t security = activeBooks_[i];
        if (contains(wantedBooks_, security)) continue;
        TRY(subscribeBook(registry, security, false));
        for (std::size_t b = 0; b < books_.size(); ++b) {
            if (books_[b].security == security) {
                swapRemove(books_, b);
                break;
            }
        }
        changed_ = true;
    }
    for (const std::uint64_t security : wantedBooks_) {
        if (contains(activeBooks_, security)) continue;
        if (!findBook(security)) TRY(append(books_, PublicBook{.security = security}));
        TRY(subscribeBook(registry, security, true));
    }
    return copyInto(activeBooks_, wantedBooks_);
}

Result<void> Controller::syncFastSubscriptions(const Registry& registry) {
    for (const std::uint64_t security : fastBooks_)
        if (!contains(wantedBooks_, security)) TRY(subscribeFast(registry, security, false));
    for (const std::uint64_t security : wantedBooks_)
        if (!contains(fastBooks_, security)) TRY(subscribeFast(registry, security, true));
    return copyInto(fastBooks_, wantedBooks_);
}

// ---- Lifecycle -----------------------------------------------------------------------------------

Result<void> Controller::maintainMain(const Registry& registry, request_token::Counter& tokens,
                                      std::int64_t nowS) {
    if (main_.id != 0 && nowS - main_.lastMessage >= silenceSeconds) {
        close(nowS);
        main_.nextReconnect = nowS + main_.backoff;
        main_.backoff = std::min(2 * main_.backoff, maxBackoffSeconds);
    }
    if (main_.id == 0 && nowS >= main_.nextReconnect) {
        main_.id = TRY(tokens.next(TokenTag::publicStream));
        main_.lastMessage = nowS;
        main_.lastPing = nowS;
        if (transport_.open) transport_.open(endpoints::stream(live_), main_.id);
    }
    if (main_.connected) {
        TRY(syncSubscriptions(registry, nowS));
        if (nowS - main_.lastPing >= pingSeconds && send(main_.id, std::string{pingText}))
            main_.lastPing = nowS;
    }
    return {};
}

Result<void> Controller::syncFast(const Registry& registry, request_token::Counter& tokens,
                                  std::int64_t nowS) {
    if (!main_.connected || wantedBooks_.empty()) {
        if (fast_.id != 0 || fast_.connected || !fastBooks_.empty()) dropFast();
        return {};
    }
    if (fast_.id != 0 && nowS - fast_.lastMessage >= silenceSeconds) closeFastWithBackoff(nowS);
    if (fast_.id == 0 && nowS >= fast_.nextReconnect) {
        fast_.id = TRY(tokens.next(TokenTag::fastBookStream));
        fast_.lastMessage = nowS;
        fast_.lastPing = nowS;
        if (transport_.open) transport_.open(endpoints::stream(live_), fast_.id);
    }
    if (fast_.connected) {
        if (nowS - fast_.openedAt >= fastSettledSeconds) fast_.backoff = 1;
        TRY(syncFastSubscriptions(registry));
        if (nowS - fast_.lastPing >= pingSeconds && send(fast_.id, std::string{pingText}))
            fast_.lastPing = nowS;
    }
    return {};
}

// Closes the fast stream and forgets its snapshots; the merged books fall back to the main lanes.
void Controller::dropFast() {
    if (fast_.id != 0 && transport_.close) transport_.close(fast_.id);
    fast_.id = 0;
    fast_.connected = false;
    fastBooks_.clear();
    for (PublicBook& book : books_) {
        book.fast = Book{};
        book.fastReceiptMs = 0;
        // Without a fast snapshot a rebuild cannot fail.
        (void)book.rebuild();
    }
    changed_ = true;
}

void Controller::closeFastWithBackoff(std::int64_t nowS) {
    dropFast();
    fast_.nextReconnect = nowS + fast_.backoff;
    fast_.backoff = std::min(2 * fast_.backoff, maxBackoffSeconds);
}

void Controller::close(std::int64_t atS) {
    if (fast_.id != 0 || fast_.connected || !fastBooks_.empty()) dropFast();
    if (main_.id != 0 && transport_.close) transport_.close(main_.id);
    main_.id = 0;
    main_.connected = false;

    activeCandles_.clear();
    quotes_.clear();
    quoteSlots_.clear();
    candles_.clear();
    activeBooks_.clear();
    books_.clear();
    changed_ = true;

    const std::uint64_t atMs = clampedMs(atS);
    for (FlowSlot& slot : flows_) {
        if (slot.flow) slot.flow->stop(atMs);
        slot.radar.reset(atMs);
    }
    activeFlows_.clear();
    activeContexts_.clear();
    for (Metric& metric : metrics_) {
        metric.markPx = metric.oraclePx = metric.prevDayPx = std::nullopt;
        metric.dayNtlVlm = metric.openInterest = metric.funding = std::nullopt;
        metric.time = 0;
        if (metric.history) metric.history->stop(atMs);
    }
}

void Controller::changeNetwork(bool live) {
    close(main_.lastMessage);
    clearFlows();
    clearMetrics();
    live_ = live;
    main_.nextReconnect = 0;
    fast_.nextReconnect = 0;
    fast_.backoff = 1;
    main_.backoff = 1;
    main_.lastMessage = 0;
    fast_.messageCount = 0;
    fast_.updateCount = 0;
    main_.messageCount = 0;
    quoteCount_ = 0;
}

void Controller::clearMetrics() { metrics_.clear(); }
void Controller::clearFlows() { flows_.clear(); }

// ---- Data ----------------------------------------------------------------------------------------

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
    const std::uint64_t timeMs = static_cast<std::uint64_t>(std::max<std::int64_t>(timeS, 0)) * 1000;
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
