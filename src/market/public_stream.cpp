// The public stream's subscriptions and connection lifecycle. Message handling is in
// stream_messages.cpp, the data it keeps in stream_data.cpp, the merged books in public_book.cpp.
#include "market/public_stream.hpp"

#include "base/clock_units.hpp"
#include "base/result.hpp"
#include "market/endpoints.hpp"
#include "market/stream_lists.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace market::public_stream {
namespace {

using namespace lists;
using request_token::TokenTag;

// Sends for each item of `items` that `skip` does not hold. A transport may answer a send at once
// and close the stream under us; the walk then ends (false), by index so nothing dangles.
template <typename T, typename Send>
Result<bool> sendEach(const std::vector<T>& items, const std::vector<T>& skip, const Lane& lane,
                      Send&& send) {
    const std::uint64_t id = lane.id;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const T item = items[i];
        if (contains(skip, item)) continue;
        TRY(send(item));
        if (lane.id != id) return false;
    }
    return true;
}

std::uint64_t clampedMs(std::int64_t atS) {
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(atS, 0, maxUnixSeconds)) *
           base::clock_units::msPerSecond;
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
    // Each step stops early when a send closed the stream under it; what is left is subscribed
    // afresh on the next connection.
    const std::uint64_t id = main_.id;
    TRY(syncCandles(registry));
    if (main_.id != id) return {};
    TRY(syncContexts(registry));
    if (main_.id != id) return {};
    TRY(syncFlows(registry, nowS));
    if (main_.id != id) return {};
    return syncBooks(registry);
}

Result<void> Controller::syncCandles(const Registry& registry) {
    const auto unsubscribe = [&](const Wanted& pair) { return subscribeCandle(registry, pair, false); };
    const auto subscribe = [&](const Wanted& pair) { return subscribeCandle(registry, pair, true); };
    if (!TRY(sendEach(activeCandles_, wantedCandles_, main_, unsubscribe))) return {};
    if (!TRY(sendEach(wantedCandles_, activeCandles_, main_, subscribe))) return {};
    return copyInto(activeCandles_, wantedCandles_);
}

Result<void> Controller::syncContexts(const Registry& registry) {
    const auto unsubscribe = [&](std::uint64_t security) {
        return this->subscribe(registry, "activeAssetCtx", security, false);
    };
    if (!TRY(sendEach(activeContexts_, wantedContexts_, main_, unsubscribe))) return {};
    for (std::size_t i = metrics_.size(); i-- > 0;)
        if (!contains(wantedContexts_, metrics_[i].security)) swapRemove(metrics_, i);
    const auto subscribe = [&](std::uint64_t security) -> Result<void> {
        if (!findMetric(security)) TRY(append(metrics_, Metric{.security = security}));
        return this->subscribe(registry, "activeAssetCtx", security, true);
    };
    if (!TRY(sendEach(wantedContexts_, activeContexts_, main_, subscribe))) return {};
    return copyInto(activeContexts_, wantedContexts_);
}

Result<void> Controller::syncFlows(const Registry& registry, std::int64_t nowS) {
    const std::uint64_t id = main_.id;
    const std::uint64_t nowMs = clampedMs(nowS);
    for (std::size_t i = flows_.size(); i-- > 0;) {
        const std::uint64_t security = flows_[i].security;
        if (contains(wantedFlows_, security)) continue;
        if (contains(activeFlows_, security)) TRY(subscribe(registry, "trades", security, false));
        swapRemove(flows_, i);
        if (main_.id != id) return {};
    }
    const auto resume = [&](std::uint64_t security) -> Result<void> {
        if (FlowSlot* slot = findFlow(security); slot && slot->flow) {
            // Left from an earlier connection: recording resumes with a fresh warm-up.
            slot->radar.reset(nowMs);
            if (!slot->flow->live()) slot->flow->resume(nowMs);
        } else {
            const auto contract = contractOf(registry, security);
            const orderflow::Identity identity = TRY(orderflow::Identity::make(contract.value_or(""), live_));
            try {
                flows_.push_back(FlowSlot{security,
                                          std::make_unique<orderflow::Flow>(identity, nowMs, ++flowSerial_),
                                          activity::Radar{identity, nowMs}});
            } catch (const std::bad_alloc&) {
                return base::fail(Error::OutOfMemory);
            }
        }
        return subscribe(registry, "trades", security, true);
    };
    if (!TRY(sendEach(wantedFlows_, activeFlows_, main_, resume))) return {};
    return copyInto(activeFlows_, wantedFlows_);
}

Result<void> Controller::syncBooks(const Registry& registry) {
    const auto unsubscribe = [&](std::uint64_t security) -> Result<void> {
        TRY(subscribeBook(registry, security, false));
        for (std::size_t b = 0; b < books_.size(); ++b) {
            if (books_[b].security == security) {
                swapRemove(books_, b);
                break;
            }
        }
        changed_ = true;
        return {};
    };
    const auto subscribe = [&](std::uint64_t security) -> Result<void> {
        if (!findBook(security)) TRY(append(books_, PublicBook{.security = security}));
        return subscribeBook(registry, security, true);
    };
    if (!TRY(sendEach(activeBooks_, wantedBooks_, main_, unsubscribe))) return {};
    if (!TRY(sendEach(wantedBooks_, activeBooks_, main_, subscribe))) return {};
    return copyInto(activeBooks_, wantedBooks_);
}

Result<void> Controller::syncFastSubscriptions(const Registry& registry) {
    const auto unsubscribe = [&](std::uint64_t security) { return subscribeFast(registry, security, false); };
    const auto subscribe = [&](std::uint64_t security) { return subscribeFast(registry, security, true); };
    if (!TRY(sendEach(fastBooks_, wantedBooks_, fast_, unsubscribe))) return {};
    if (!TRY(sendEach(wantedBooks_, fastBooks_, fast_, subscribe))) return {};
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

} // namespace market::public_stream
