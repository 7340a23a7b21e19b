// Agent trade proposals: an unsigned Plan that an agent prepares and the user reviews and signs.
// It sizes the entry at the market's size step from an amount in dollars, estimates its value and
// margin, attaches optional stop-loss and take-profit exits, re-checks budgets at review, and writes
// the grouped order action of entry and exits. All amounts are exact decimals.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/market.hpp"
#include "trading/crypto_model/order.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/crypto_protocol/text.hpp"
#include "trading/crypto_protocol/uint256.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trading::trade_proposal {

using base::Error;
using base::Result;
using crypto_model::Book;
using crypto_model::Market;
using crypto_model::OrderDraft;
using crypto_model::OrderSide;
using crypto_protocol::Network;
using crypto_protocol::Text;

enum class AmountKind : std::uint8_t { margin = 0, notional = 1 };
enum class MarginMode : std::uint8_t { isolated = 0, cross = 1 };

// The client order id the agent's preview uses in place of the real one.
inline constexpr std::string_view previewClientOrderId = "0x00000000000000000000000000000000";

struct ExitLeg {
    Text<40> trigger; // canonical decimal text
    Text<40> price;   // canonical: the trigger bounded by the exit slippage

    friend bool operator==(const ExitLeg&, const ExitLeg&) = default;
};

struct Plan {
    crypto_protocol::Address owner; // wallet of the scope it was staged for; set by the controller
    Text<96> market;
    OrderDraft entry;
    Text<40> amount;      // as passed in
    Text<40> priceBound;  // as passed in: the entry limit, or a market entry's bounded price
    Text<40> notionalCap; // amount x leverage (margin) or amount (notional), at most 12 decimals
    Text<40> estimatedNotional;
    Text<40> estimatedInitialMargin; // estimated notional / leverage, truncated at 12 decimals
    Text<1025> rationale;
    Text<1025> evidence;
    std::uint64_t createdMs = 0; // Unix milliseconds; set by the controller
    std::optional<ExitLeg> stopLoss;
    std::optional<ExitLeg> takeProfit;
    std::uint16_t exitSlippageBps = 0;
    Network network = Network::testnet;
    AmountKind amountKind = AmountKind::margin;
    std::uint8_t leverage = 0;
    MarginMode marginMode = MarginMode::isolated;

    // Attaches exit legs; the Plan changes only on success. `InvalidExitSlippage` with neither
    // trigger, makeExit's errors, and checkExits against the price bound.
    Result<void> setExits(std::uint8_t sizeDecimals, std::optional<std::string_view> stopTrigger,
                          std::optional<std::string_view> takeProfitTrigger, std::uint16_t exitSlippageBps);

    // Exit triggers strictly on their side of the entry price: `StopLossOnWrongSide`,
    // `TakeProfitOnWrongSide`.
    Result<void> checkExits(std::string_view entryPrice) const;

    // The reviewed order's value within the notional cap, else `PreparedBudgetExceededReprepare`.
    // Given a fresh book's best bid, a sell is valued at the larger of its price and that bid.
    Result<void> checkBudget(std::string_view price, std::string_view size,
                             std::optional<std::string_view> bestBid = std::nullopt) const;

    // The entry alone (grouping "na"), or entry, take-profit and stop-loss (grouping "normalTpsl");
    // exit ids derive from the entry's client order id. `now` is media-clock seconds.
    Result<std::string> orderAction(const Market& market, const Book& book, std::string_view clientOrderId,
                                    double now) const;

    friend bool operator==(const Plan&, const Plan&) = default;
};

// Sizes and checks a proposal for an active perpetual. `bestBid` is a fresh book's best bid, when
// there is one: a sell entry's value is judged at the larger of its price and that bid.
Result<Plan> build(const Market& market, const OrderDraft& entryTemplate, std::string_view amount,
                   AmountKind amountKind, std::uint8_t leverage, MarginMode marginMode,
                   std::string_view price, Network network,
                   std::optional<std::string_view> bestBid = std::nullopt);

// One exit leg: the trigger, and its price bounded by the exit slippage on the closing side.
Result<ExitLeg> makeExit(std::uint8_t sizeDecimals, OrderSide entrySide, std::string_view trigger,
                         std::uint16_t exitSlippageBps);

// price x size of at least 10: `InvalidPrecision` past 12 decimals, `AmountTooLarge`,
// `BelowVenueMinimumNotional`.
Result<void> checkMinimum(std::string_view price, std::string_view size);

// Writes value / 10^scale as canonical text: `AmountTooLarge` past 128 bits, `InvalidText` when the
// text does not fit.
Result<void> setDecimal(Text<40>& out, const crypto_protocol::U256& value, std::uint8_t scale);

} // namespace trading::trade_proposal
