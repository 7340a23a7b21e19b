// The agent's trade idea as an unsigned plan: every argument checked in a fixed order, the entry
// priced from the request or the fresh book, exits attached, and the venue minimum checked
// against the order the plan would send. Nothing is signed, sent or staged here.
#include "app/agent/crypto_operations.hpp"

#include "app/agent/research_arguments.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/review.hpp"
#include "trading/crypto_protocol/text.hpp"

#include <array>

namespace app::crypto::crypto_rpc {
namespace {

using base::Error;
using base::fail;
using trading::crypto_model::OrderKind;
using trading::crypto_model::OrderSide;
using trading::crypto_model::TimeInForce;
using trading::order_journal::IntentPhase;

constexpr std::uint64_t defaultSlippageBps = 50;
constexpr std::uint64_t maxLeverage = 255;
constexpr std::uint8_t perpPriceDecimals = 6;
constexpr std::size_t maxExplanation = 1024;

constexpr std::array<std::string_view, 2> sideNames = {"buy", "sell"};
constexpr std::array<std::string_view, 4> kindNames = {"market", "limit", "stop_loss", "take_profit"};

template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return i;
    return std::nullopt;
}

bool present(const json::Value& request, std::string_view key) {
    const json::Value* value = request.find(key);
    return value != nullptr && !value->isNull();
}

base::Result<void> explanation(trading::crypto_protocol::Text<1025>& out, const json::Value& request,
                               std::string_view key) {
    const std::string_view text = TRY(research::text(request, key));
    if (text.size() > maxExplanation) return fail(Error::InvalidText);
    if (text.empty()) return fail(Error::ResearchExplanationRequired);
    if (!trading::crypto_protocol::noControlBytes(text)) return fail(Error::InvalidExplanationText);
    return out.set(text);
}

} // namespace

base::Result<trading::trade_proposal::Plan> preparePlan(const crypto::Controller& c,
                                                        const json::Value& request) {
    TRY(research::only(request, {"expected_network", "expected_venue", "market", "side", "kind", "tif",
                                 "price", "slippage_bps", "amount", "amount_kind", "leverage", "margin_mode",
                                 "rationale", "evidence", "stop_loss", "take_profit", "exit_slippage_bps"}));
    const bool live = c.network == crypto::VenueNetwork::live;
    const bool derive = c.venue == crypto::Venue::derive;
    const std::string_view network = TRY(research::text(request, "expected_network"));
    const std::string_view venue = TRY(research::text(request, "expected_venue"));
    if (network != (live ? "live" : "testnet") || venue != (derive ? "derive" : "hyperliquid"))
        return fail(Error::WrongProposalScope);
    if (derive) return fail(Error::DollarLeveragePreparationRequiresHyperliquidPerpetual);
    const trading::crypto_model::Market* selected = markets::selectedMarket(c);
    if (!selected) return fail(Error::SelectVenueMarket);
    const trading::crypto_model::Market& market = *selected;
    if (TRY(research::text(request, "market")) != market.name.view()) return fail(Error::WrongProposalScope);
    const IntentPhase phase = crypto::currentScope(c).intent.phase;
    if (phase == IntentPhase::submitting || phase == IntentPhase::unknown)
        return fail(Error::ReconcilePendingOrderBeforeRetry);
    if (phase == IntentPhase::reviewed) return fail(Error::DismissExistingReviewFirst);

    const std::uint64_t leverage = TRY(research::integer(request, "leverage"));
    if (leverage < 1 || leverage > maxLeverage) return fail(Error::InvalidLeverage);
    const std::string_view marginMode = json::memberText(request, "margin_mode");
    if (marginMode != "cross" && marginMode != "isolated") return fail(Error::InvalidMarginMode);
    const auto side = indexOf(sideNames, json::memberText(request, "side"));
    if (!side) return fail(Error::InvalidSide);
    const auto kind = indexOf(kindNames, json::memberText(request, "kind"));
    if (!kind) return fail(Error::InvalidOrderType);
    trading::crypto_model::OrderDraft ticket;
    ticket.side = static_cast<OrderSide>(*side);
    ticket.kind = static_cast<OrderKind>(*kind);
    ticket.slippageBps = defaultSlippageBps;
    if (ticket.kind != OrderKind::market && ticket.kind != OrderKind::limit)
        return fail(Error::PreparedEntryMustBeMarketOrLimit);
    const bool market_entry = ticket.kind == OrderKind::market;
    if (present(request, "price") == market_entry) return fail(Error::InvalidPriceArguments);
    std::optional<TimeInForce> tif;
    if (present(request, "tif")) {
        const auto index = indexOf(trading::crypto_model::timeInForceNames, json::memberText(request, "tif"));
        if (!index) return fail(Error::InvalidTimeInForce);
        tif = static_cast<TimeInForce>(*index);
    }

    std::string price;
    if (market_entry) {
        if (tif && *tif != TimeInForce::ioc) return fail(Error::MarketEntryRequiresIoc);
        ticket.tif = TimeInForce::ioc;
        const std::uint64_t slippage = TRY(research::integer(request, "slippage_bps", defaultSlippageBps));
        if (slippage < trading::crypto_model::minSlippageBps ||
            slippage > trading::crypto_model::maxSlippageBps)
            return fail(Error::InvalidSlippage);
        ticket.slippageBps = static_cast<std::uint16_t>(slippage);
        if (!crypto::freshBook(c)) return fail(Error::FreshVenueBookRequired);
        const std::uint8_t decimals =
            market.sizeDecimals >= perpPriceDecimals
                ? 0
                : static_cast<std::uint8_t>(perpPriceDecimals - market.sizeDecimals);
        price = TRY(trading::crypto_model::boundedPrice(c.book.bestAsk()->price.view(), ticket.slippageBps,
                                                        OrderSide::buy, decimals));
    } else {
        if (present(request, "slippage_bps")) return fail(Error::SlippageIsForMarketEntries);
        ticket.tif = tif.value_or(TimeInForce::gtc);
        TRY(ticket.price.set(json::memberText(request, "price")));
        price = ticket.price.str();
    }
    const std::string_view amountKind = json::memberText(request, "amount_kind");
    if (amountKind != "margin" && amountKind != "notional") return fail(Error::InvalidAmountKind);
    const std::optional<std::string_view> bestBid = crypto::freshBook(c) && c.book.bestBid() != nullptr
                                                        ? std::optional{c.book.bestBid()->price.view()}
                                                        : std::nullopt;
    auto plan = TRY(trading::trade_proposal::build(
        market, ticket, json::memberText(request, "amount"),
        amountKind == "notional" ? trading::trade_proposal::AmountKind::notional
                                 : trading::trade_proposal::AmountKind::margin,
        static_cast<std::uint8_t>(leverage),
        marginMode == "cross" ? trading::trade_proposal::MarginMode::cross
                              : trading::trade_proposal::MarginMode::isolated,
        price, live ? trading::crypto_protocol::Network::live : trading::crypto_protocol::Network::testnet,
        bestBid));

    const bool stop = present(request, "stop_loss");
    const bool take = present(request, "take_profit");
    if (present(request, "exit_slippage_bps") != (stop || take))
        return fail(Error::ExitSlippageRequiredOnlyWithExits);
    if (stop || take) {
        const std::uint64_t slippage = TRY(research::integer(request, "exit_slippage_bps"));
        if (slippage < trading::crypto_model::minSlippageBps ||
            slippage > trading::crypto_model::maxSlippageBps)
            return fail(Error::InvalidExitSlippage);
        const auto exit = [&](bool given,
                              std::string_view key) -> base::Result<std::optional<std::string_view>> {
            if (!given) return std::optional<std::string_view>{};
            return std::optional<std::string_view>{TRY(research::text(request, key))};
        };
        TRY(plan.setExits(market.sizeDecimals, TRY(exit(stop, "stop_loss")), TRY(exit(take, "take_profit")),
                          static_cast<std::uint16_t>(slippage)));
    }
    TRY(explanation(plan.rationale, request, "rationale"));
    TRY(explanation(plan.evidence, request, "evidence"));

    const std::string action = TRY(
        plan.orderAction(market, c.book, trading::trade_proposal::previewClientOrderId, crypto::mediaNow(c)));
    const json::Value parsed = TRY(json::parse(action));
    const json::Array* orders = json::memberOrNull(parsed, "orders").asArray();
    const json::Value& first =
        orders != nullptr && !orders->empty() ? orders->front() : json::memberOrNull(parsed, "");
    TRY(trading::trade_proposal::checkMinimum(json::memberText(first, "p"), json::memberText(first, "s")));
    return plan;
}

} // namespace app::crypto::crypto_rpc
