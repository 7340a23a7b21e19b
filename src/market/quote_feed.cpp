#include "market/quote_feed.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <vector>

namespace market::quote_feed {
namespace {

using public_stream::PublicBook;

// Freshness bounds, ms.
constexpr std::uint64_t fullFreshMs = 10000;
constexpr std::uint64_t laneFreshMs = 3000;
constexpr std::uint64_t aheadMs = 1000;

bool onNetwork(const Controller& stream, FeedStatus status) {
    return stream.active() && stream.live() == status.liveNetwork;
}

void note(Error& last, const base::Result<void>& outcome) {
    if (!outcome) last = outcome.error();
}

bool receiptFresh(std::uint64_t receipt, std::uint64_t nowMs, std::uint64_t bound) {
    return receipt >= 1 && receipt <= nowMs && nowMs - receipt <= bound;
}

bool venueFresh(std::uint64_t venueTime, std::uint64_t nowMs, std::uint64_t bound) {
    return venueTime != 0 && venueTime <= nowMs + aheadMs &&
           (venueTime >= nowMs || nowMs - venueTime <= bound);
}

// The receipt of the newest lane: the best bid and offer when it is later than both snapshots,
// else the fast snapshot when newer than the full one, else the full one.
std::uint64_t newestReceipt(const PublicBook& book) {
    if (book.bbo.venueTime > book.full.venueTime && book.bbo.venueTime > book.fast.venueTime)
        return book.bboReceiptMs;
    if (book.fast.venueTime > book.full.venueTime) return book.fastReceiptMs;
    return book.fullReceiptMs;
}

LaneTiming lane(std::uint64_t venueTime, std::uint64_t receipt, const trading::crypto_model::Book& levels,
                std::uint64_t nowMs, std::uint64_t bound, bool usable) {
    LaneTiming timing;
    timing.venueTime = venueTime;
    timing.receipt = receipt;
    if (receipt >= 1 && receipt <= nowMs) timing.receiptAge = nowMs - receipt;
    if (venueTime >= 1 && venueTime <= nowMs) timing.venueAge = nowMs - venueTime;
    timing.bidCount = levels.bidCount;
    timing.askCount = levels.askCount;
    timing.fresh = usable && receiptFresh(receipt, nowMs, bound) && venueFresh(venueTime, nowMs, bound);
    timing.bothSides = levels.bidCount > 0 && levels.askCount > 0;
    return timing;
}

} // namespace

Error syncStreams(Controller& stream, const Registry& registry, request_token::Counter& tokens,
                  const StreamWishes& wishes, FeedStatus status, std::int64_t nowS) {
    if (!status.online || !stream.active()) return Error::none;
    if (stream.live() != status.liveNetwork) stream.changeNetwork(status.liveNetwork);

    Error last = Error::none;
    stream.clearWishes();
    for (const PaneWish& pane : wishes.panes) {
        note(last, stream.wantFlow(registry, pane.security));
        if (pane.chart) note(last, stream.want(registry, pane.security, pane.timeframe));
    }
    for (const std::uint64_t security : wishes.watchlist)
        note(last, stream.want(registry, security, Timeframe::d1));

    std::vector<std::uint64_t> tickers;
    for (const std::string_view name :
         wishes.tickerMarkets.first(std::min(wishes.tickerMarkets.size(), maxTickerMarkets))) {
        const auto security = registry.findContract(name);
        if (security && tickers.size() < maxTickerContexts &&
            std::find(tickers.begin(), tickers.end(), *security) == tickers.end())
            tickers.push_back(*security);
    }
    for (const std::uint64_t security : tickers) note(last, stream.wantMetrics(registry, security));
    for (const std::uint64_t security : wishes.contextInterest)
        note(last, stream.wantMetrics(registry, security));
    for (const std::uint64_t security : wishes.flowInterest) note(last, stream.wantFlow(registry, security));

    if (const auto health = stream.maintainMain(registry, tokens, nowS); !health) return health.error();
    note(last, stream.syncFast(registry, tokens, nowS));
    return last;
}

bool drainQuotes(Controller& stream, const Registry& registry, security_slots::Slots& slots) {
    bool changed = stream.takeChanged();
    const std::vector<public_stream::PublicQuote> quotes = stream.takeQuotes();
    for (const auto& quote : std::views::reverse(quotes)) {
        security_slots::SecuritySlot* slot = slots.at(quote.security);
        const securities::Symbol* record = registry.at(quote.security);
        if (!slot || !record || !record->contract || !std::isfinite(quote.price) || quote.price <= 0 ||
            quote.time < slot->streamedTime)
            continue;
        slot->streamedPrice = quote.price;
        slot->streamedTime = quote.time;
        slot->streamed = true;
        slot->live = true;
        if (quote.previousDay && std::isfinite(*quote.previousDay) && *quote.previousDay > 0) {
            slot->previousDayPrice = quote.previousDay;
            slot->previousDayTime = quote.time;
        }
        slot->lastPrice = quote.price;
        slot->lastTime = quote.time;
        slot->referencePrice = slot->previousDayPrice;
        changed = true;
    }
    return changed;
}

void switchNetwork(Controller& stream, security_slots::Slots& slots, bool live) {
    if (stream.active() && stream.live() != live) stream.changeNetwork(live);
    for (security_slots::SecuritySlot& slot : slots.all()) slot = security_slots::SecuritySlot{};
}

const trading::crypto_model::Book* bookFor(const Controller& stream, std::uint64_t security,
                                           FeedStatus status) {
    if (!onNetwork(stream, status)) return nullptr;
    const PublicBook* book = stream.book(security);
    return book && book->fullVenueTime != 0 ? &book->merged : nullptr;
}

const orderflow::Flow* flowFor(const Controller& stream, std::uint64_t security, FeedStatus status) {
    if (!onNetwork(stream, status)) return nullptr;
    const public_stream::FlowSlot* slot = stream.flow(security);
    return slot ? slot->flow.get() : nullptr;
}

bool bookFresh(const Controller& stream, std::uint64_t security, FeedStatus status, std::uint64_t nowMs) {
    if (!status.online || !onNetwork(stream, status) || !stream.mainLane().connected) return false;
    const PublicBook* book = stream.book(security);
    if (!book) return false;
    return receiptFresh(book->fullReceiptMs, nowMs, fullFreshMs) &&
           venueFresh(book->fullVenueTime, nowMs, fullFreshMs) &&
           receiptFresh(newestReceipt(*book), nowMs, laneFreshMs) &&
           venueFresh(book->merged.venueTime, nowMs, laneFreshMs) && book->merged.bidCount > 0 &&
           book->merged.askCount > 0;
}

BookTiming bookTiming(const Controller& stream, const Registry& registry, std::uint64_t security,
                      FeedStatus status, std::uint64_t nowMs) {
    const securities::Symbol* record = registry.at(security);
    const PublicBook* book =
        onNetwork(stream, status) && record && record->contract ? stream.book(security) : nullptr;
    if (!book) return {};
    const bool mainUsable = status.online && stream.mainLane().connected;
    const bool fastUsable = status.online && stream.fastLane().connected;
    BookTiming timing;
    timing.full = lane(book->fullVenueTime, book->fullReceiptMs, book->full, nowMs, fullFreshMs, mainUsable);
    timing.fast = lane(book->fast.venueTime, book->fastReceiptMs, book->fast, nowMs, laneFreshMs, fastUsable);
    timing.bbo = lane(book->bbo.venueTime, book->bboReceiptMs, book->bbo, nowMs, laneFreshMs, mainUsable);
    timing.merged = lane(book->merged.venueTime, newestReceipt(*book), book->merged, nowMs, laneFreshMs,
                         mainUsable || fastUsable);
    timing.network = stream.live();
    timing.mainUsable = mainUsable;
    timing.fastUsable = fastUsable;
    timing.fullFresh = timing.full.fresh;
    timing.fastFresh = timing.fast.fresh;
    timing.mergedFresh = timing.merged.fresh;
    timing.available = true;
    return timing;
}

std::string quoteDetail(const Controller& stream, const Registry& registry,
                        const security_slots::Slots& slots, std::uint64_t security, FeedStatus status,
                        std::int64_t nowS) {
    const securities::Symbol* record = registry.at(security);
    if (!record) return "Unknown contract";
    if (!record->contract) return "No crypto venue contract \u00B7 remove this saved symbol";

    const security_slots::SecuritySlot* slot = slots.at(security);
    const bool streaming = status.online && stream.active() && stream.mainLane().connected && slot &&
                           slot->streamedPrice && slot->streamedTime <= nowS + quoteAheadSeconds &&
                           nowS - slot->streamedTime < quoteStaleSeconds;
    std::string text = "Hyperliquid ";
    text += status.liveNetwork ? "live" : "testnet";
    text += " \u00B7 ";
    text += *record->contract;
    text += " perpetual \u00B7 mark price \u00B7 ";
    text += streaming ? "streaming" : "waiting / stale";
    text += " \u00B7 rolling 24h change";
    if (text.size() > maxDetailBytes) return "Hyperliquid perpetual";
    return text;
}

} // namespace market::quote_feed
