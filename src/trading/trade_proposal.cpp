#include "trading/trade_proposal.hpp"

#include "trading/crypto_protocol/decimal.hpp"

#include <array>
#include <span>

namespace trading::trade_proposal {
namespace {

using crypto_model::HyperliquidOrder;
using crypto_model::OrderKind;
using crypto_protocol::Decimal;
using crypto_protocol::U256;

constexpr std::uint8_t valueScale = 12;
constexpr std::uint8_t maxProposalSizeDecimals = 8;
constexpr std::uint8_t exitPriceDecimals = 6;
constexpr std::uint64_t venueMinimumNotional = 10;
constexpr std::size_t exitIdBytes = 16;

Result<U256> atValueScale(const Decimal& value) {
    if (value.scale > valueScale) return base::fail(Error::InvalidPrecision);
    return value.atScale(valueScale);
}

OrderSide opposite(OrderSide side) {
    return side == OrderSide::buy ? OrderSide::sell : OrderSide::buy;
}

// "0x" and the first 16 bytes of Keccak-256 over "<entry id>:<leg name>", lowercase.
std::string exitClientOrderId(std::string_view entryId, std::string_view legName) {
    const std::string seed = std::string{entryId} + ":" + std::string{legName};
    const crypto_protocol::Digest digest = crypto_protocol::hash(seed);
    return crypto_protocol::hex(std::span<const std::uint8_t>{digest.data(), exitIdBytes});
}

Result<HyperliquidOrder> exitOrder(const Market& market, const OrderDraft& entry, const ExitLeg& leg, OrderKind kind,
                                   std::string_view entryId, const Book& book, double now) {
    OrderDraft draft = entry;
    draft.price = leg.price;
    draft.trigger = leg.trigger;
    draft.side = opposite(entry.side);
    draft.kind = kind;
    draft.reduceOnly = true;
    const std::string id = exitClientOrderId(entryId, kind == OrderKind::takeProfit ? "take_profit" : "stop_loss");
    return crypto_model::checkOrder(market, draft, book, id, now);
}

} // namespace

Result<void> setDecimal(Text<40>& out, const U256& value, std::uint8_t scale) {
    if (!value.fitsU128()) return base::fail(Error::AmountTooLarge);
    const Decimal decimal = crypto_protocol::stripped(Decimal{value.low128(), scale});
    crypto_protocol::DecimalBuffer buffer;
    return out.set(decimal.canonical(buffer));
}

Result<Plan> build(const Market& market, const OrderDraft& entryTemplate, std::string_view amount,
                   AmountKind amountKind, std::uint8_t leverage, MarginMode marginMode, std::string_view price,
                   Network network, std::optional<std::string_view> bestBid) {
    if (!market.active || market.spot || market.option) return base::fail(Error::PerpetualMarketRequired);
    // Leverage 0 is no leverage the venue can set; a Plan holds 1 to the market's maximum.
    if (leverage == 0 || leverage > market.maxLeverage || market.sizeDecimals > maxProposalSizeDecimals)
        return base::fail(Error::InvalidLeverage);

    const Decimal amountValue = TRY(Decimal::parsePositive(amount));
    const Decimal priceValue = TRY(Decimal::parsePositive(price));
    const U256 a = TRY(atValueScale(amountValue));
    const U256 p = TRY(atValueScale(priceValue));

    const std::uint8_t s = market.sizeDecimals;
    const U256 n = amountKind == AmountKind::notional ? a : *crypto_protocol::multiply(a, U256{leverage});
    const auto scaledNotional = crypto_protocol::multiply(n, *U256::pow10(s));
    if (!scaledNotional) return base::fail(Error::AmountTooLarge);
    const U256 units = crypto_protocol::divide(*scaledNotional, p).quotient;
    if (units.isZero()) return base::fail(Error::AmountBelowMarketSizeStep);
    const auto unitsValue = crypto_protocol::multiply(units, p);
    if (!unitsValue) return base::fail(Error::AmountTooLarge);
    const U256 estimated = crypto_protocol::divide(*unitsValue, *U256::pow10(s)).quotient;
    if (estimated < *crypto_protocol::multiply(U256{venueMinimumNotional}, *U256::pow10(valueScale)))
        return base::fail(Error::BelowVenueMinimumNotional);

    Plan plan;
    TRY(plan.market.set(market.name.view()));
    TRY(plan.amount.set(amount));
    TRY(plan.priceBound.set(price));
    TRY(setDecimal(plan.notionalCap, n, valueScale));
    TRY(setDecimal(plan.estimatedNotional, estimated, valueScale));
    TRY(setDecimal(plan.estimatedInitialMargin, crypto_protocol::divide(estimated, U256{leverage}).quotient,
                   valueScale));
    plan.entry = entryTemplate;
    TRY(setDecimal(plan.entry.size, units, s));
    plan.network = network;
    plan.amountKind = amountKind;
    plan.leverage = leverage;
    plan.marginMode = marginMode;

    const std::string_view valuedAt = TRY(crypto_model::valuationPrice(plan.entry.side, price, bestBid));
    TRY(crypto_model::notional(valuedAt, plan.entry.size.view(), crypto_model::orderValueLimit(network)));
    return plan;
}

Result<ExitLeg> makeExit(std::uint8_t sizeDecimals, OrderSide entrySide, std::string_view trigger,
                         std::uint16_t exitSlippageBps) {
    const Decimal triggerValue = TRY(Decimal::parsePositive(trigger));
    ExitLeg leg;
    crypto_protocol::DecimalBuffer buffer;
    TRY(leg.trigger.set(triggerValue.canonical(buffer)));
    const std::uint8_t decimals =
        sizeDecimals > exitPriceDecimals ? 0 : static_cast<std::uint8_t>(exitPriceDecimals - sizeDecimals);
    const std::string price =
        TRY(crypto_model::boundedPrice(leg.trigger.view(), exitSlippageBps, opposite(entrySide), decimals));
    TRY(leg.price.set(price));
    return leg;
}

Result<void> Plan::setExits(std::uint8_t sizeDecimals, std::optional<std::string_view> stopTrigger,
                            std::optional<std::string_view> takeProfitTrigger, std::uint16_t slippageBps) {
    if (!stopTrigger && !takeProfitTrigger) return base::fail(Error::InvalidExitSlippage);
    Plan copy = *this;
    copy.stopLoss.reset();
    copy.takeProfit.reset();
    if (stopTrigger) copy.stopLoss = TRY(makeExit(sizeDecimals, entry.side, *stopTrigger, slippageBps));
    if (takeProfitTrigger) copy.takeProfit = TRY(makeExit(sizeDecimals, entry.side, *takeProfitTrigger, slippageBps));
    copy.exitSlippageBps = slippageBps;
    TRY(copy.checkExits(priceBound.view()));
    *this = copy;
    return {};
}

Result<void> Plan::checkExits(std::string_view entryPrice) const {
    const Decimal price = TRY(Decimal::parse(entryPrice));
    const bool buy = entry.side == OrderSide::buy;
    // Triggers come from makeExit, so they parse.
    if (stopLoss) {
        const auto order = crypto_protocol::compare(*Decimal::parse(stopLoss->trigger.view()), price);
        if (buy ? order >= 0 : order <= 0) return base::fail(Error::StopLossOnWrongSide);
    }
    if (takeProfit) {
        const auto order = crypto_protocol::compare(*Decimal::parse(takeProfit->trigger.view()), price);
        if (buy ? order <= 0 : order >= 0) return base::fail(Error::TakeProfitOnWrongSide);
    }
    return {};
}

Result<void> Plan::checkBudget(std::string_view price, std::string_view size,
                               std::optional<std::string_view> bestBid) const {
    const auto valuedAt = crypto_model::valuationPrice(entry.side, price, bestBid);
    if (!valuedAt || !crypto_model::notional(*valuedAt, size, notionalCap.view()))
        return base::fail(Error::PreparedBudgetExceededReprepare);
    return {};
}

Result<void> checkMinimum(std::string_view price, std::string_view size) {
    const Decimal priceValue = TRY(Decimal::parse(price));
    const Decimal sizeValue = TRY(Decimal::parse(size));
    const U256 p = TRY(atValueScale(priceValue));
    const U256 s = TRY(atValueScale(sizeValue));
    const auto value = crypto_protocol::multiply(p, s); // scale 24
    if (!value) return base::fail(Error::AmountTooLarge);
    if (*value < *crypto_protocol::multiply(U256{venueMinimumNotional}, *U256::pow10(2 * valueScale)))
        return base::fail(Error::BelowVenueMinimumNotional);
    return {};
}

Result<std::string> Plan::orderAction(const Market& market, const Book& book, std::string_view clientOrderId,
                                      double now) const {
    if (!stopLoss && !takeProfit) return crypto_model::hyperliquidOrder(market, entry, book, clientOrderId, now);

    std::array<HyperliquidOrder, 3> orders;
    std::size_t count = 0;
    orders[count++] = TRY(crypto_model::checkOrder(market, entry, book, clientOrderId, now));
    TRY(checkExits(orders[0].price));
    if (entry.kind == OrderKind::market) {
        // A market entry fills about the touch, so the exits must lie on their side of it too.
        const crypto_model::BookLevel& touch = entry.side == OrderSide::buy ? book.asks[0] : book.bids[0];
        TRY(checkExits(touch.price.view()));
    }
    if (takeProfit)
        orders[count++] = TRY(exitOrder(market, entry, *takeProfit, OrderKind::takeProfit, clientOrderId, book, now));
    if (stopLoss)
        orders[count++] = TRY(exitOrder(market, entry, *stopLoss, OrderKind::stopLoss, clientOrderId, book, now));
    return crypto_model::orderActionText(std::span{orders.data(), count}, "normalTpsl");
}

} // namespace trading::trade_proposal
