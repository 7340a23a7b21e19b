// The quote feed: what the panes want streamed, turned into the public stream's wishes once a
// tick; the stream's latest prices moved into the securities' slots; and the questions asked of a
// security's public data (its merged book, whether that book is fresh, the timing of each book
// lane, the one-line quote detail).
//
// Pure: the application resolves pane symbols, owns the slots and the token counter, reports the
// returned failure in its status line and sends the redraw.
#pragma once

#include "base/result.hpp"
#include "market/market_types.hpp"
#include "market/orderflow.hpp"
#include "market/public_stream.hpp"
#include "market/request_token.hpp"
#include "market/securities.hpp"
#include "market/security_slots.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace market::quote_feed {

using base::Error;
using market_types::Timeframe;
using public_stream::Controller;
using securities::Registry;

inline constexpr std::size_t maxTickerMarkets = 80;
inline constexpr std::size_t maxTickerContexts = 256;
inline constexpr std::size_t maxDetailBytes = 255; // with its NUL, 256
// A streamed price counts as live from 5 s ahead of now to less than 16 s behind it.
inline constexpr std::int64_t quoteAheadSeconds = 5;
inline constexpr std::int64_t quoteStaleSeconds = 16;

// The application's side of the feed.
struct FeedStatus {
    bool online = true;       // not in offline mode
    bool liveNetwork = false; // the market-data network: live, else testnet
};

// A chart, book or tape pane whose symbol resolved to a registry index.
struct PaneWish {
    std::uint64_t security = 0;
    bool chart = false;
    Timeframe timeframe = Timeframe::d1;
};

struct StreamWishes {
    std::span<const PaneWish> panes;                 // every pane of the workspace, hidden ones too
    std::span<const std::uint64_t> watchlist;        // streamed at d1
    std::span<const std::string_view> tickerMarkets; // the crypto panes' visible venue markets
    std::span<const std::uint64_t> contextInterest;  // MarketInterest: asset contexts
    std::span<const std::uint64_t> flowInterest;     // MarketInterest: trades and depth
};

// The tick's stream step: follows a change of the data network, rebuilds the wishes, keeps the
// main stream alive and subscribed and runs the fast stream. Every failure is passed over and the
// work goes on; the last one is returned (none when all went well).
Error syncStreams(Controller& stream, const Registry& registry, request_token::Counter& tokens,
                  const StreamWishes& wishes, FeedStatus status, std::int64_t nowS);

// Moves the collected quotes into the slots, newest time winning. True when something shown
// changed (a quote applied, or the stream's changed mark).
bool drainQuotes(Controller& stream, const Registry& registry, security_slots::Slots& slots);

// A change of the data network: the stream forgets the old network and every slot is emptied.
void switchNetwork(Controller& stream, security_slots::Slots& slots, bool live);

// The merged book of a security with a full snapshot, on the current network; null otherwise.
const trading::crypto_model::Book* bookFor(const Controller& stream, std::uint64_t security,
                                           FeedStatus status);
// The recorded flow of a security, when the stream runs on the current network and keeps one.
const orderflow::Flow* flowFor(const Controller& stream, std::uint64_t security, FeedStatus status);
// The book is connected, its full snapshot at most 10 s old, its newest lane at most 3 s old and
// both sides hold levels.
bool bookFresh(const Controller& stream, std::uint64_t security, FeedStatus status, std::uint64_t nowMs);

struct LaneTiming {
    std::uint64_t venueTime = 0; // ms, 0: none
    std::uint64_t receipt = 0;   // ms
    std::optional<std::uint64_t> receiptAge;
    std::optional<std::uint64_t> venueAge;
    std::uint64_t bidCount = 0;
    std::uint64_t askCount = 0;
    bool fresh = false;
    bool bothSides = false;

    friend bool operator==(const LaneTiming&, const LaneTiming&) = default;
};

struct BookTiming {
    LaneTiming full;      // the main stream's snapshot
    LaneTiming fast;      // the fast stream's top of book
    LaneTiming bbo;       // the best bid and offer
    LaneTiming merged;    // the book everyone reads
    bool network = false; // live
    bool mainUsable = false;
    bool fastUsable = false;
    bool fullFresh = false;
    bool fastFresh = false;
    bool mergedFresh = false;
    bool available = false; // a public book was found

    friend bool operator==(const BookTiming&, const BookTiming&) = default;
};

// All zero when no book is found.
BookTiming bookTiming(const Controller& stream, const Registry& registry, std::uint64_t security,
                      FeedStatus status, std::uint64_t nowMs);

// "Hyperliquid live · BTC perpetual · mark price · streaming · rolling 24h change" and its
// variants, at most 255 bytes.
std::string quoteDetail(const Controller& stream, const Registry& registry,
                        const security_slots::Slots& slots, std::uint64_t security, FeedStatus status,
                        std::int64_t nowS);

} // namespace market::quote_feed
