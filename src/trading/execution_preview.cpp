#include "trading/execution_preview.hpp"

#include "base/clock_units.hpp"
#include "trading/crypto_protocol/decimal.hpp"
#include "trading/derive_protocol.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace trading::execution_preview {
namespace {

using crypto_model::Book;
using crypto_model::BookLevel;
using crypto_model::OrderKind;
using crypto_model::OrderSide;
using crypto_model::TimeInForce;
using crypto_protocol::Decimal;
using crypto_protocol::U256;

constexpr std::uint8_t exactScale = 18;
constexpr double basisPoints = 10000;
using base::clock_units::msPerSecond;

// A decimal at 18 places, the scale every exact comparison and sum here uses.
std::optional<U256> exact(const Decimal& value) {
    auto scaled = value.atScale(exactScale);
    if (!scaled) return std::nullopt;
    return *scaled;
}

std::optional<U256> exactPositive(std::string_view text) {
    const auto value = Decimal::parsePositive(text);
    if (!value) return std::nullopt;
    return exact(*value);
}

double toDouble(const U256& value) {
    const auto& limbs = value.limbs();
    long double result = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) result = result * 18446744073709551616.0L + limbs[i];
    return static_cast<double>(result / 1e18L);
}

double toDouble(const Decimal& value) {
    const auto scaled = exact(value);
    return scaled ? toDouble(*scaled) : std::nan("");
}

bool fresh(std::uint64_t stamp, std::uint64_t nowMs, std::uint64_t lag) {
    return stamp >= 1 && stamp <= nowMs && nowMs - stamp <= lag;
}

bool received(double at, double now, double maxAge) {
    return std::isfinite(at) && at > 0 && at <= now && now - at <= maxAge;
}

bool tickerFresh(const TickerBand& ticker, double now, std::uint64_t nowMs) {
    if (ticker.venueMs == 0) return false;
    if (nowMs >= ticker.venueMs ? nowMs - ticker.venueMs > maxTickerLagMs
                                : ticker.venueMs - nowMs > maxTickerLeadMs)
        return false;
    return received(ticker.receivedAt, now, maxTickerAgeSeconds);
}

// Every level positive, bids strictly falling, asks strictly rising, best ask at or above best bid.
bool validSides(const Book& book) {
    const auto side = [](std::span<const BookLevel> levels, std::strong_ordering order) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i].priceValue.isZero() || levels[i].sizeValue.isZero()) return false;
            if (i > 0 && crypto_protocol::compare(levels[i].priceValue, levels[i - 1].priceValue) != order)
                return false;
        }
        return true;
    };
    if (!side(book.bidLevels(), std::strong_ordering::less) ||
        !side(book.askLevels(), std::strong_ordering::greater))
        return false;
    return crypto_protocol::compare(book.asks[0].priceValue, book.bids[0].priceValue) !=
           std::strong_ordering::less;
}

// The price cap text of a market order: the opposite best moved by the slippage.
std::optional<std::string> marketCap(const PreviewInputs& in, const BookLevel& opposite) {
    const bool buy = in.ticket.side == OrderSide::buy;
    if (in.venue == PreviewVenue::derive) {
        auto price = derive_protocol::marketPrice(
            opposite.price.view(), in.market->tickSize.view(), in.ticket.slippageBps,
            buy ? derive_protocol::TradeSide::buy : derive_protocol::TradeSide::sell);
        return price ? std::optional<std::string>{std::move(*price)} : std::nullopt;
    }
    auto price = crypto_model::boundedPrice(opposite.price.view(), in.ticket.slippageBps, in.ticket.side,
                                            crypto_model::maxPriceDecimals(*in.market));
    return price ? std::optional<std::string>{std::move(*price)} : std::nullopt;
}

bool rests(const crypto_model::OrderDraft& ticket) {
    return ticket.kind == OrderKind::limit &&
           (ticket.tif == TimeInForce::gtc || ticket.tif == TimeInForce::postOnly);
}

} // namespace

base::Result<double> positive(std::string_view text) {
    const auto value = TRY(crypto_protocol::Decimal::parse(text));
    if (value.isZero()) return base::fail(base::Error::AmountMustBePositive);
    double result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(result) || result <= 0)
        return base::fail(base::Error::InvalidNumber);
    return result;
}

std::optional<ExecutionPreview> estimate(const PreviewInputs& in) {
    if (in.market == nullptr || in.book == nullptr) return std::nullopt;
    const Book& book = *in.book;
    const auto& ticket = in.ticket;
    const bool buy = ticket.side == OrderSide::buy;
    ExecutionPreview p;
    p.network = in.network;
    p.venue = in.venue;
    p.contract = in.market->name.view();
    p.side = ticket.side;
    p.kind = ticket.kind;
    p.contracts = in.market->option;
    p.bookSourceMs = book.venueTime;
    p.depthSourceMs = in.depth.venueMs;
    const auto finish = [&](PreviewStatus status) {
        p.status = status;
        return p;
    };

    if (ticket.size.empty()) return finish(PreviewStatus::enterSize);
    const auto requested = exactPositive(ticket.size.view());
    const auto requestedFloat = positive(ticket.size.view());
    if (!requested || !requestedFloat) return finish(PreviewStatus::invalidDraft);
    p.requestedQty = *requestedFloat;
    p.unfilledQty = *requestedFloat;

    if (!in.connected || in.offline) return finish(PreviewStatus::disconnected);
    if (in.depth.network != in.network || in.depth.venue != in.venue || in.depth.market != p.contract)
        return finish(PreviewStatus::wrongScope);
    const std::uint64_t depthMs = in.depth.venueMs;
    if (!fresh(book.venueTime, in.nowMs, maxBookLagMs) || !fresh(depthMs, in.nowMs, maxBookLagMs) ||
        depthMs > book.venueTime || !received(in.depth.receivedAt, in.now, maxDepthAgeSeconds) ||
        !std::isfinite(book.receivedAt) || book.receivedAt <= 0 || book.receivedAt > in.now)
        return finish(PreviewStatus::stale);
    p.ageMs = std::max(0.0, in.now - in.depth.receivedAt) * msPerSecond;

    if (book.bidCount > crypto_model::maxBookLevels || book.askCount > crypto_model::maxBookLevels)
        return finish(PreviewStatus::invalidBook);
    if (book.bidCount == 0 || book.askCount == 0) return finish(PreviewStatus::oneSided);
    if (!validSides(book)) return finish(PreviewStatus::invalidBook);
    const BookLevel& bestBid = book.bids[0];
    const BookLevel& bestAsk = book.asks[0];
    const double bid = toDouble(bestBid.priceValue);
    const double ask = toDouble(bestAsk.priceValue);
    p.spread = ask - bid;
    p.spreadBps = (ask - bid) / ((bid + ask) / 2) * basisPoints;

    if (ticket.kind == OrderKind::stopLoss || ticket.kind == OrderKind::takeProfit)
        return finish(PreviewStatus::conditional);
    const bool limit = ticket.kind == OrderKind::limit;
    const std::optional<std::string> capText =
        limit ? std::optional<std::string>{std::string{ticket.price.view()}}
              : marketCap(in, buy ? bestAsk : bestBid);
    const auto capExact = capText ? exactPositive(*capText) : std::nullopt;
    if (!capExact) return finish(PreviewStatus::invalidDraft);
    U256 cap = *capExact;
    p.priceCap = toDouble(cap);
    p.matchingPriceCap = p.priceCap;
    const U256 askExact = *exact(bestAsk.priceValue);
    const U256 bidExact = *exact(bestBid.priceValue);
    const bool crosses = buy ? cap >= askExact : bidExact >= cap;

    if (in.venue == PreviewVenue::derive) {
        if (!in.ticker || !tickerFresh(*in.ticker, in.now, in.nowMs))
            return finish(PreviewStatus::venueLimitsUnavailable);
        p.venueLimitsSourceMs = in.ticker->venueMs;
        p.venueLimitsAgeMs = (in.now - in.ticker->receivedAt) * msPerSecond;
        const auto minimum = Decimal::parse(in.ticker->minimum);
        const auto maximum = Decimal::parse(in.ticker->maximum);
        const auto low = minimum ? exact(*minimum) : std::nullopt;
        const auto high = maximum ? exact(*maximum) : std::nullopt;
        if (!low || !high || high->isZero() || *high < *low)
            return finish(PreviewStatus::venueLimitsUnavailable);
        p.venueMinimumPrice = toDouble(*low);
        p.venueMaximumPrice = toDouble(*high);
        if (limit && (buy ? cap > *high : cap < *low)) {
            p.venuePostOnlyWouldCross = crosses;
            return finish(PreviewStatus::venuePostOnly);
        }
        if (!limit) {
            const U256 clamped = buy ? std::min(cap, *high) : std::max(cap, *low);
            if (clamped != cap) {
                p.venuePriceCapped = true;
                cap = clamped;
                p.matchingPriceCap = toDouble(cap);
            }
        }
    }
    if (limit && ticket.tif == TimeInForce::postOnly && crosses)
        return finish(PreviewStatus::postOnlyWouldCross);

    // Quantities are summed exactly, so 0.8 against 0.1 and 0.7 fills completely.
    U256 remaining = *requested;
    U256 filled{};
    double value = 0;
    for (const BookLevel& level : buy ? book.askLevels() : book.bidLevels()) {
        if (remaining.isZero()) break;
        const U256 price = *exact(level.priceValue);
        if (buy ? price > cap : price < cap) {
            p.priceCapped = true;
            break;
        }
        const U256 size = *exact(level.sizeValue);
        const U256 take = std::min(size, remaining);
        filled = *crypto_protocol::add(filled, take);
        remaining = *crypto_protocol::subtract(*requested, filled);
        value += toDouble(price) * toDouble(take);
        ++p.levelsUsed;
    }
    const double filledFloat = toDouble(filled);
    p.filledQty = filledFloat;
    p.unfilledQty = toDouble(remaining);
    p.depthExhausted = !remaining.isZero() && !p.priceCapped;
    (rests(ticket) ? p.restingQty : p.cancelledQty) = p.unfilledQty;
    if (filled.isZero()) return finish(PreviewStatus::notMarketable);
    const double average = value / filledFloat;
    if (!std::isfinite(value) || !std::isfinite(average)) return finish(PreviewStatus::invalidBook);
    p.quoteValue = value;
    p.averagePrice = average;
    p.impactBps = (buy ? average - ask : bid - average) / (buy ? ask : bid) * basisPoints;
    return finish(remaining.isZero() ? PreviewStatus::complete : PreviewStatus::partial);
}

std::string_view statusName(PreviewStatus status) {
    static constexpr std::string_view names[] = {
        "enter_size",
        "invalid_draft",
        "disconnected",
        "wrong_scope",
        "stale",
        "invalid_book",
        "one_sided",
        "venue_limits_unavailable",
        "venue_post_only",
        "conditional",
        "post_only_would_cross",
        "not_marketable",
        "complete",
        "partial",
    };
    return names[static_cast<std::size_t>(status)];
}

} // namespace trading::execution_preview
