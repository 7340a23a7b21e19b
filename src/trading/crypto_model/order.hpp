// Hyperliquid order rules and the one writer of order actions. The ticket's fields are checked
// against the venue's size and price precision, a market order's price is bounded by its slippage
// allowance from a fresh book, and the action JSON that gets journalled, encoded and signed is
// written with its members in a fixed order (the signature covers that order).
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/market.hpp"
#include "trading/crypto_protocol/decimal.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/crypto_protocol/text.hpp"
#include "json/write.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trading::crypto_model {

enum class OrderSide : std::uint8_t { buy = 0, sell = 1 };
enum class OrderKind : std::uint8_t { market = 0, limit = 1, stopLoss = 2, takeProfit = 3 };
enum class TimeInForce : std::uint8_t { gtc = 0, ioc = 1, postOnly = 2 };
// The names of the time in force, by its value, as the Derive venue, agents and the ticket say them.
inline constexpr std::array<std::string_view, 3> timeInForceNames = {"gtc", "ioc", "post_only"};

inline constexpr std::uint16_t minSlippageBps = 1;
inline constexpr std::uint16_t maxSlippageBps = 1000;
// A market order needs a book received at most this long ago (seconds) holding both sides.
inline constexpr double maxBookAgeSeconds = 3.0;
// A client order id, and the review id of the order it is given to: "0x" and 32 hex digits.
inline constexpr std::size_t clientOrderIdLength = 34;

// The order fields at the head of the crypto ticket.
struct OrderDraft {
    Text<40> size;    // base-asset units
    Text<40> price;   // limit price of limit and trigger orders
    Text<40> trigger; // trigger price of stop-loss and take-profit orders
    Text<40> maxFee;  // the options venue's fee cap; not read here
    std::uint16_t slippageBps = 0;
    OrderSide side = OrderSide::buy;
    OrderKind kind = OrderKind::market;
    TimeInForce tif = TimeInForce::gtc;
    bool reduceOnly = false;

    friend bool operator==(const OrderDraft&, const OrderDraft&) = default;
};

// One checked order, ready to be written as an element of an action's "orders".
struct HyperliquidOrder {
    std::uint32_t assetIndex = 0;
    bool buy = true;
    std::string price; // canonical decimal text
    std::string size;  // canonical decimal text
    bool reduceOnly = false;
    OrderKind kind = OrderKind::limit;
    std::string_view tif; // "Gtc", "Ioc" or "Alo"; limit and market orders
    std::string trigger;  // canonical decimal text; trigger orders
    std::string clientOrderId;
};

// Fraction digits a price may have: (spot ? 8 : 6) - size decimals, at least 0.
std::uint8_t maxPriceDecimals(const Market& market);

// Checks the draft in the venue's order: `MarketInactive`; size (`InvalidDecimal`,
// `AmountMustBePositive`, `InvalidSizeStep`); price (a market order: `FreshVenueBookRequired` and
// the bounded price's errors; others: `InvalidPrecision`, `InvalidPriceSignificantDigits`);
// `InvalidClientOrderId`; trigger (`UnsupportedSpotTrigger` and the price errors). `now` is the
// media clock in seconds, the clock of the book's receive time.
Result<HyperliquidOrder> checkOrder(const Market& market, const OrderDraft& draft, const Book& book,
                                    std::string_view clientOrderId, double now);

// The action {"type":"order","orders":[...],"grouping":...}, compact, members in signed order.
std::string orderActionText(std::span<const HyperliquidOrder> orders, std::string_view grouping);

// checkOrder, then the action of that one order with grouping "na".
Result<std::string> hyperliquidOrder(const Market& market, const OrderDraft& draft, const Book& book,
                                     std::string_view clientOrderId, double now);

// The reference moved by the slippage allowance and rounded to 5 significant figures and the
// price decimals, toward the reference: a buy rounds down, a sell up. `InvalidSlippage` outside
// 1..1000 bps, `AmountMustBePositive`, `InvalidPrice` when it rounds to 0 or passes 128 bits.
Result<std::string> boundedPrice(std::string_view reference, std::uint16_t slippageBps, OrderSide side,
                                 std::uint8_t maxPriceDecimals);

// The venue's price precision: `AmountMustBePositive`, `InvalidPrecision` past the decimals, and
// `InvalidPriceSignificantDigits` for a fractional price of more than 5 significant digits.
Result<void> precision(const Decimal& price, std::uint8_t maxPriceDecimals);

// price x size against a value limit, exact at scale 12: `InvalidPrecision` for inputs past 12
// fraction digits, `OrderValueLimit` above the limit.
Result<void> notional(std::string_view price, std::string_view size, std::string_view limit);

// The review's value limit of one order on each network.
std::string_view orderValueLimit(crypto_protocol::Network network);

// The price an order's value is judged at. A sell fills at its limit or better, so one limited far
// under the market is worth about the best bid: given a fresh book's best bid, a sell is valued at
// the larger of the two. A buy, or no best bid, is valued at its limit.
Result<std::string_view> valuationPrice(OrderSide side, std::string_view limit,
                                        std::optional<std::string_view> bestBid);

} // namespace trading::crypto_model
