#include "trading/crypto_model/order.hpp"

#include <algorithm>

namespace trading::crypto_model {
namespace {

using crypto_protocol::U256;

constexpr std::uint8_t perpetualDecimals = 6;
constexpr std::uint8_t spotDecimals = 8;
constexpr unsigned significantFigures = 5;
constexpr std::uint8_t exactScale = 18; // prices are bounded in integers at this scale
constexpr std::uint8_t valueScale = 12; // values are compared in integers at this scale
constexpr std::uint64_t bpsPerUnit = 10000;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool validClientOrderId(std::string_view id) {
    return id.size() == clientOrderIdLength && id.starts_with("0x") &&
           std::all_of(id.begin() + 2, id.end(), isHexDigit);
}

std::string_view tifText(TimeInForce tif) {
    switch (tif) {
    case TimeInForce::gtc:
        return "Gtc";
    case TimeInForce::ioc:
        return "Ioc";
    case TimeInForce::postOnly:
        return "Alo";
    }
    return "Gtc";
}

bool isTrigger(OrderKind kind) { return kind == OrderKind::stopLoss || kind == OrderKind::takeProfit; }

bool freshBook(const Book& book, double now) {
    return book.receivedAt > 0 && now >= book.receivedAt && now - book.receivedAt <= maxBookAgeSeconds &&
           book.bidCount > 0 && book.askCount > 0;
}

Result<U256> atValueScale(const Decimal& value) {
    if (value.scale > valueScale) return base::fail(Error::InvalidPrecision);
    return value.atScale(valueScale);
}

void writeOrder(json::Writer& writer, const HyperliquidOrder& order) {
    writer.beginObject();
    writer.key("a");
    writer.unsignedInteger(order.assetIndex);
    writer.key("b");
    writer.boolean(order.buy);
    writer.member("p", order.price);
    writer.member("s", order.size);
    writer.key("r");
    writer.boolean(order.reduceOnly);
    writer.key("t");
    writer.beginObject();
    if (isTrigger(order.kind)) {
        writer.key("trigger");
        writer.beginObject();
        writer.key("isMarket");
        writer.boolean(true);
        writer.member("triggerPx", order.trigger);
        writer.member("tpsl", order.kind == OrderKind::stopLoss ? "sl" : "tp");
        writer.endObject();
    } else {
        writer.key("limit");
        writer.beginObject();
        writer.member("tif", order.tif);
        writer.endObject();
    }
    writer.endObject();
    writer.member("c", order.clientOrderId);
    writer.endObject();
}

} // namespace

std::uint8_t maxPriceDecimals(const Market& market) {
    const std::uint8_t decimals = market.spot ? spotDecimals : perpetualDecimals;
    return market.sizeDecimals > decimals ? 0 : static_cast<std::uint8_t>(decimals - market.sizeDecimals);
}

Result<HyperliquidOrder> checkOrder(const Market& market, const OrderDraft& draft, const Book& book,
                                    std::string_view clientOrderId, double now) {
    if (!market.active) return base::fail(Error::MarketInactive);

    const Decimal size = TRY(Decimal::parsePositive(draft.size.view()));
    if (size.scale > market.sizeDecimals) return base::fail(Error::InvalidSizeStep);

    const std::uint8_t priceDecimals = maxPriceDecimals(market);
    const bool buy = draft.side == OrderSide::buy;
    std::string price;
    if (draft.kind == OrderKind::market) {
        if (!freshBook(book, now)) return base::fail(Error::FreshVenueBookRequired);
        const BookLevel& reference = buy ? book.asks[0] : book.bids[0];
        price = TRY(boundedPrice(reference.price.view(), draft.slippageBps, draft.side, priceDecimals));
    } else {
        const Decimal limit = TRY(Decimal::parsePositive(draft.price.view()));
        TRY(precision(limit, priceDecimals));
        price = limit.canonicalText();
    }

    if (!validClientOrderId(clientOrderId)) return base::fail(Error::InvalidClientOrderId);

    HyperliquidOrder order;
    order.assetIndex = market.assetIndex;
    order.buy = buy;
    order.price = std::move(price);
    order.size = size.canonicalText();
    order.reduceOnly = draft.reduceOnly;
    order.kind = draft.kind;
    // A market order is an immediate-or-cancel limit at the bounded price.
    order.tif = draft.kind == OrderKind::market ? tifText(TimeInForce::ioc) : tifText(draft.tif);
    order.clientOrderId = std::string{clientOrderId};
    if (isTrigger(draft.kind)) {
        if (market.spot) return base::fail(Error::UnsupportedSpotTrigger);
        const Decimal trigger = TRY(Decimal::parse(draft.trigger.view()));
        TRY(precision(trigger, priceDecimals));
        order.trigger = trigger.canonicalText();
    }
    return order;
}

std::string orderActionText(std::span<const HyperliquidOrder> orders, std::string_view grouping) {
    json::Writer writer;
    writer.beginObject();
    writer.member("type", "order");
    writer.key("orders");
    writer.beginArray();
    for (const HyperliquidOrder& order : orders) writeOrder(writer, order);
    writer.endArray();
    writer.member("grouping", grouping);
    writer.endObject();
    return writer.take();
}

Result<std::string> hyperliquidOrder(const Market& market, const OrderDraft& draft, const Book& book,
                                     std::string_view clientOrderId, double now) {
    const HyperliquidOrder order = TRY(checkOrder(market, draft, book, clientOrderId, now));
    return orderActionText(std::span{&order, 1}, "na");
}

Result<std::string> boundedPrice(std::string_view reference, std::uint16_t slippageBps, OrderSide side,
                                 std::uint8_t maxPriceDecimals) {
    if (slippageBps < minSlippageBps || slippageBps > maxSlippageBps)
        return base::fail(Error::InvalidSlippage);
    const Decimal value = TRY(Decimal::parsePositive(reference));

    const std::uint64_t factor = side == OrderSide::buy ? bpsPerUnit + slippageBps : bpsPerUnit - slippageBps;
    // Below 2^128 x 10^18 x 11000 < 2^203: the product always fits.
    const U256 moved = *crypto_protocol::multiply(TRY(value.atScale(exactScale)), U256{factor});
    const U256 q = crypto_protocol::divide(moved, U256{bpsPerUnit}).quotient;

    const unsigned digits = q.decimalDigits();
    const unsigned excess = digits > significantFigures ? digits - significantFigures : 0;
    const unsigned decimalsDrop = exactScale - std::min<unsigned>(maxPriceDecimals, exactScale);
    const unsigned drop = std::min<unsigned>(std::max(excess, decimalsDrop), exactScale);

    const U256 unit = *U256::pow10(drop);
    U256 rounded = crypto_protocol::divide(q, unit).quotient;
    // A sell rounds up, so neither side ends beyond its slippage bound.
    if (side == OrderSide::sell && !crypto_protocol::divide(q, unit).remainder.isZero())
        rounded = *crypto_protocol::add(rounded, U256{1});
    if (rounded.isZero() || !rounded.fitsU128()) return base::fail(Error::InvalidPrice);

    const Decimal price =
        crypto_protocol::stripped(Decimal{rounded.low128(), static_cast<std::uint8_t>(exactScale - drop)});
    return price.canonicalText();
}

Result<void> precision(const Decimal& price, std::uint8_t maxPriceDecimals) {
    if (price.isZero()) return base::fail(Error::AmountMustBePositive);
    if (price.scale > maxPriceDecimals) return base::fail(Error::InvalidPrecision);
    if (price.scale == 0) return {};
    if (U256{price.mantissa}.decimalDigits() > significantFigures)
        return base::fail(Error::InvalidPriceSignificantDigits);
    return {};
}

Result<void> notional(std::string_view price, std::string_view size, std::string_view limit) {
    const Decimal priceValue = TRY(Decimal::parse(price));
    const Decimal sizeValue = TRY(Decimal::parse(size));
    const Decimal limitValue = TRY(Decimal::parse(limit));
    if (limitValue.isZero()) return base::fail(Error::AmountMustBePositive);

    const U256 p = TRY(atValueScale(priceValue));
    const U256 s = TRY(atValueScale(sizeValue));
    const U256 l = TRY(atValueScale(limitValue));
    const auto value = crypto_protocol::multiply(p, s); // scale 24
    const auto cap = crypto_protocol::multiply(l, *U256::pow10(valueScale));
    if (!value || !cap || *value > *cap) return base::fail(Error::OrderValueLimit);
    return {};
}

std::string_view orderValueLimit(crypto_protocol::Network network) {
    return network == crypto_protocol::Network::live ? "1000" : "10000";
}

Result<std::string_view> valuationPrice(OrderSide side, std::string_view limit,
                                        std::optional<std::string_view> bestBid) {
    if (side == OrderSide::buy || !bestBid) return limit;
    const Decimal limitValue = TRY(Decimal::parse(limit));
    const Decimal bidValue = TRY(Decimal::parse(*bestBid));
    return crypto_protocol::compare(bidValue, limitValue) > 0 ? *bestBid : limit;
}

} // namespace trading::crypto_model
