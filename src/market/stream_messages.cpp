// What the public stream does with each event of its two connections. Book messages, the bulk of
// the traffic, are read straight from their bytes; every other channel from a value tree.
#include "base/clock_units.hpp"
#include "market/public_stream.hpp"

#include "trading/venue_json.hpp"

#include <algorithm>

namespace market::public_stream {
namespace {

using trading::crypto_model::BookChannel;
using trading::crypto_model::BookMessage;
using trading::crypto_model::readBookMessage;

bool contains(std::span<const std::uint64_t> set, std::uint64_t security) {
    return std::find(set.begin(), set.end(), security) != set.end();
}

const std::string* stringMember(const json::Value& object, std::string_view key) {
    const json::Value* value = object.find(key);
    return value ? value->asString() : nullptr;
}

} // namespace

Result<void> Controller::handle(const Registry& registry, request_token::Counter& tokens,
                                std::uint64_t streamId, StreamEvent event, std::string_view bytes,
                                std::uint64_t nowMs) {
    if (!active_) return {};
    if (nowMs > orderflow::maxTime) return base::fail(Error::InvalidReceiptTimestamp);
    const auto nowS = static_cast<std::int64_t>(nowMs / base::clock_units::msPerSecond);
    // An id of 0, or of neither current stream, belongs to a stream replaced since.
    if (streamId == 0) return {};
    if (streamId == main_.id) return handleMain(registry, tokens, event, bytes, nowS, nowMs);
    if (streamId == fast_.id) return handleFast(registry, event, bytes, nowS, nowMs);
    return {};
}

Result<void> Controller::handleMain(const Registry& registry, request_token::Counter& tokens,
                                    StreamEvent event, std::string_view bytes, std::int64_t nowS,
                                    std::uint64_t nowMs) {
    switch (event) {
    case StreamEvent::opened:
        main_.connected = true;
        main_.backoff = 1;
        main_.lastMessage = nowS;
        {
            // A send may close the stream at once; the next open starts over.
            const std::uint64_t id = main_.id;
            TRY(send(id, TRY(subscriptionText("fastAssetCtxs", std::nullopt, true))));
            if (main_.id != id) return {};
            TRY(syncSubscriptions(registry, nowS));
            if (main_.id != id) return {};
        }
        return syncFast(registry, tokens, nowS);
    case StreamEvent::message:
        if (bytes.size() > maxPacketBytes) return base::fail(Error::StreamPacketTooLarge);
        main_.lastMessage = nowS;
        ++main_.messageCount;
        return onMainMessage(registry, bytes, nowS, nowMs);
    case StreamEvent::closed:
        close(nowS);
        main_.nextReconnect = nowS + main_.backoff;
        main_.backoff = std::min(2 * main_.backoff, maxBackoffSeconds);
        return {};
    }
    return {};
}

Result<void> Controller::handleFast(const Registry& registry, StreamEvent event, std::string_view bytes,
                                    std::int64_t nowS, std::uint64_t nowMs) {
    switch (event) {
    case StreamEvent::opened:
        fast_.connected = true;
        fast_.openedAt = nowS;
        fast_.lastMessage = nowS;
        return syncFastSubscriptions(registry);
    case StreamEvent::message: {
        if (!fast_.connected) return {};
        if (bytes.size() > maxPacketBytes) return base::fail(Error::StreamPacketTooLarge);
        fast_.lastMessage = nowS;
        ++fast_.messageCount;
        const BookMessage message = TRY(readBookMessage(bytes));
        if (message.channel == BookChannel::l2Book) return onFastBook(registry, message, nowS, nowMs);
        if (message.channel == BookChannel::other) {
            const json::Value root = TRY(json::parse(bytes));
            const std::string* channel = root.isObject() ? stringMember(root, "channel") : nullptr;
            if (channel && *channel == "error") {
                closeFastWithBackoff(nowS);
                return base::fail(Error::VenueFastSubscriptionRejected);
            }
        }
        return {};
    }
    case StreamEvent::closed:
        closeFastWithBackoff(nowS);
        return {};
    }
    return {};
}

Result<void> Controller::onMainMessage(const Registry& registry, std::string_view bytes, std::int64_t nowS,
                                       std::uint64_t nowMs) {
    const BookMessage message = TRY(readBookMessage(bytes));
    if (message.channel == BookChannel::l2Book) return onFullBook(registry, message, nowS, nowMs);
    if (message.channel == BookChannel::bbo) return onBbo(registry, message, nowS, nowMs);

    using Handler =
        Result<void> (Controller::*)(const Registry&, const json::Value&, std::int64_t, std::uint64_t);
    struct Route {
        std::string_view channel;
        Handler handler;
    };
    // Any other channel (subscription acknowledgements, ping answers ...) is ignored.
    static constexpr Route routes[] = {
        {"fastAssetCtxs", &Controller::onContexts}, {"activeAssetCtx", &Controller::onContext},
        {"trades", &Controller::onTrades},          {"candle", &Controller::onCandles},
        {"error", &Controller::onRejection},
    };
    const json::Value root = TRY(json::parse(bytes));
    const std::string* channel = root.isObject() ? stringMember(root, "channel") : nullptr;
    if (!channel) return {};
    static const json::Value none;
    const json::Value* data = root.find("data");
    for (const Route& route : routes)
        if (route.channel == *channel)
            return (this->*route.handler)(registry, data ? *data : none, nowS, nowMs);
    return {};
}

// ---- Books -----------------------------------------------------------------------------------------

std::optional<std::uint64_t> Controller::activeBook(const Registry& registry, std::string_view coin) const {
    const auto security = registry.findContract(coin);
    if (!security || !contains(activeBooks_, *security) || !book(*security)) return std::nullopt;
    return security;
}

Result<void> Controller::onFullBook(const Registry& registry, const BookMessage& message, std::int64_t nowS,
                                    std::uint64_t nowMs) {
    const auto security = activeBook(registry, message.coin);
    if (!security) return {};
    if (message.fast) return base::fail(Error::FastBookOnFullDepthLane);
    PublicBook& book = *findBook(*security);
    const std::uint64_t before = book.fullVenueTime;
    TRY(book.replaceAt(message.data, nowS, nowMs));
    if (book.fullVenueTime == before) return {};
    changed_ = true;
    return recordDepth(*security, book.full, nowMs);
}

Result<void> Controller::onBbo(const Registry& registry, const BookMessage& message, std::int64_t nowS,
                               std::uint64_t nowMs) {
    const auto security = activeBook(registry, message.coin);
    if (!security) return {};
    TRY(findBook(*security)->updateBboAt(message.data, nowS, nowMs));
    changed_ = true;
    return {};
}

Result<void> Controller::onFastBook(const Registry& registry, const BookMessage& message, std::int64_t nowS,
                                    std::uint64_t nowMs) {
    const auto security = registry.findContract(message.coin);
    if (!security || !contains(fastBooks_, *security)) return {};
    PublicBook* book = findBook(*security);
    if (!book) return {};
    const std::uint64_t before = book->fast.venueTime;
    TRY(book->replaceFast(message.data, nowS, nowMs));
    if (book->fast.venueTime > before) {
        ++fast_.updateCount;
        changed_ = true;
    }
    return {};
}

// ---- Other channels --------------------------------------------------------------------------------

Result<void> Controller::onContexts(const Registry& registry, const json::Value& data, std::int64_t nowS,
                                    std::uint64_t) {
    // Without the candle history's readers the compressed contexts cannot be read.
    if (!decoders_.decodeContexts) return {};
    const std::string* packet = data.asString();
    const json::Value contexts =
        TRY(decoders_.decodeContexts(packet ? std::string_view{*packet} : std::string_view{}));
    return applyContexts(registry, contexts, nowS);
}

Result<void> Controller::onContext(const Registry& registry, const json::Value& data, std::int64_t nowS,
                                   std::uint64_t) {
    const std::string* coin = stringMember(data, "coin");
    const auto security = coin ? registry.findContract(*coin) : std::nullopt;
    if (!security || !contains(activeContexts_, *security)) return {};
    static const json::Value none;
    const json::Value* found = data.find("ctx");
    const json::Value& context = found ? *found : none;
    TRY(receiveMetrics(registry, *security, context, nowS));

    const json::Value* mark = context.find("markPx");
    const auto price = mark ? json::number(*mark) : std::nullopt;
    if (!price) return {};
    const json::Value* previous = context.find("prevDayPx");
    std::optional<double> previousDay = previous ? json::number(*previous) : std::nullopt;
    if (previousDay && *previousDay <= 0) previousDay.reset();
    return quote(*security, *price, previousDay, nowS);
}

Result<void> Controller::onTrades(const Registry& registry, const json::Value& data, std::int64_t,
                                  std::uint64_t nowMs) {
    const json::Array* trades = data.asArray();
    if (!trades || trades->size() > maxTradesPerMessage) return base::fail(Error::InvalidFlowTrades);
    for (const json::Value& item : *trades) {
        const std::string* coin = stringMember(item, "coin");
        const auto security = coin ? registry.findContract(*coin) : std::nullopt;
        if (!security || !contains(activeFlows_, *security)) continue;
        FlowSlot* slot = findFlow(*security);
        if (!slot || !slot->flow) continue;

        const std::string* side = stringMember(item, "side");
        const auto tid = trading::venue_json::unsignedInteger(item.find("tid"));
        const json::Value* px = item.find("px");
        const json::Value* sz = item.find("sz");
        const auto price = px ? json::number(*px) : std::nullopt;
        const auto size = sz ? json::number(*sz) : std::nullopt;
        if (!side || (*side != "B" && *side != "A") || !tid || !price || !size)
            return base::fail(Error::InvalidFlowTrade);
        const auto time = trading::venue_json::unsignedInteger(item.find("time"));
        if (!time) return base::fail(Error::InvalidFlowTimestamp);

        const orderflow::Trade trade{*tid, *time, *price, *size, *side == "A"};
        if (TRY(slot->flow->recordTrade(trade, nowMs))) TRY(slot->radar.trade(trade, nowMs));
        changed_ = true;
    }
    return {};
}

Result<void> Controller::onCandles(const Registry& registry, const json::Value& data, std::int64_t nowS,
                                   std::uint64_t) {
    if (data.isObject()) return onCandle(registry, data, nowS);
    if (const json::Array* candles = data.asArray())
        for (const json::Value& candle : *candles) TRY(onCandle(registry, candle, nowS));
    return {};
}

Result<void> Controller::onCandle(const Registry& registry, const json::Value& candle, std::int64_t nowS) {
    const std::string* coin = stringMember(candle, "s");
    const auto security = coin ? registry.findContract(*coin) : std::nullopt;
    const std::string* interval = stringMember(candle, "i");
    if (!security || !interval) return {};
    const auto timeframe = market_types::parseTimeframe(*interval);
    if (!timeframe) return {};
    const Wanted pair{*security, *timeframe};
    if (std::find(activeCandles_.begin(), activeCandles_.end(), pair) == activeCandles_.end()) return {};

    if (!decoders_.parseCandle || !decoders_.bucket) return {};
    const Bar bar = TRY(decoders_.parseCandle(candle, *coin, *timeframe));
    // A bar may not open after the bar now forming.
    if (bar.time > decoders_.bucket(*timeframe, nowS)) return {};
    return queueCandle(*security, *timeframe, bar);
}

Result<void> Controller::onRejection(const Registry&, const json::Value&, std::int64_t, std::uint64_t) {
    return base::fail(Error::VenueSubscriptionRejected);
}

} // namespace market::public_stream
