// Estimates shown before an order is reviewed: what the ticket's order would fill now against the
// received depth, at what average and impact, and what would rest or be cancelled. Whether a level
// lies inside the cap, and every quantity summed, is exact (decimals at 18 places); the reported
// figures are floats for display only. Fees are never included.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/market.hpp"
#include "trading/crypto_model/order.hpp"
#include "trading/crypto_protocol/digest.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace trading::execution_preview {

// A positive decimal text as a float: `InvalidDecimal`, `AmountMustBePositive` for zero, and
// `InvalidNumber` when the float is not finite and positive.
base::Result<double> positive(std::string_view text);

enum class PreviewStatus : std::uint8_t {
    enterSize,
    invalidDraft,
    disconnected,
    wrongScope,
    stale,
    invalidBook,
    oneSided,
    venueLimitsUnavailable,
    venuePostOnly,
    conditional,
    postOnlyWouldCross,
    notMarketable,
    complete,
    partial,
};

enum class PreviewVenue : std::uint8_t { hyperliquid, derive };

// Book and depth freshness, in venue milliseconds and media seconds.
inline constexpr std::uint64_t maxBookLagMs = 3000;
inline constexpr double maxDepthAgeSeconds = 3.0;
// A Derive ticker counts this far behind and ahead of the wall clock, and this long after arrival.
inline constexpr std::uint64_t maxTickerLagMs = 5000;
inline constexpr std::uint64_t maxTickerLeadMs = 1000;
inline constexpr double maxTickerAgeSeconds = 5.0;

// Whom the held depth belongs to and when it was received.
struct DepthTrailer {
    crypto_protocol::Network network = crypto_protocol::Network::testnet;
    PreviewVenue venue = PreviewVenue::hyperliquid;
    std::string_view market;
    std::uint64_t venueMs = 0;
    // Media seconds.
    double receivedAt = 0;
};

// The Derive ticker's matching band.
struct TickerBand {
    std::string_view minimum;
    std::string_view maximum;
    std::uint64_t venueMs = 0;
    double receivedAt = 0;
};

struct PreviewInputs {
    // None when no market is selected.
    const crypto_model::Market* market = nullptr;
    crypto_model::OrderDraft ticket;
    const crypto_model::Book* book = nullptr;
    DepthTrailer depth;
    // The selected market's ticker on the current stream (Derive only), when there is one.
    std::optional<TickerBand> ticker;
    crypto_protocol::Network network = crypto_protocol::Network::testnet;
    PreviewVenue venue = PreviewVenue::hyperliquid;
    bool connected = false;
    bool offline = false;
    // Media seconds and Unix milliseconds.
    double now = 0;
    std::uint64_t nowMs = 0;
};

struct ExecutionPreview {
    PreviewStatus status = PreviewStatus::enterSize;
    crypto_protocol::Network network = crypto_protocol::Network::testnet;
    PreviewVenue venue = PreviewVenue::hyperliquid;
    std::string_view contract;
    crypto_model::OrderSide side = crypto_model::OrderSide::buy;
    crypto_model::OrderKind kind = crypto_model::OrderKind::market;
    bool contracts = false; // quantities in option contracts, else base units
    std::optional<double> requestedQty;
    double filledQty = 0;
    std::optional<double> unfilledQty;
    std::optional<double> averagePrice;
    std::optional<double> quoteValue;
    std::optional<double> priceCap;
    std::optional<double> matchingPriceCap;
    std::optional<double> venueMinimumPrice;
    std::optional<double> venueMaximumPrice;
    bool venuePriceCapped = false;
    std::uint64_t venueLimitsSourceMs = 0;
    std::optional<double> venueLimitsAgeMs;
    bool venuePostOnlyWouldCross = false;
    std::optional<double> impactBps;
    std::optional<double> spread;
    std::optional<double> spreadBps;
    std::optional<double> restingQty;
    std::optional<double> cancelledQty;
    bool depthExhausted = false;
    bool priceCapped = false;
    std::uint64_t levelsUsed = 0;
    std::uint64_t bookSourceMs = 0;
    std::uint64_t depthSourceMs = 0;
    std::optional<double> ageMs;
};

// The estimate; none when no market is selected. Never fails: every problem is a status.
std::optional<ExecutionPreview> estimate(const PreviewInputs& in);

// The status's text as agents read it ("enter_size" ... "partial").
std::string_view statusName(PreviewStatus status);

} // namespace trading::execution_preview
