#include "app/agent/crypto_snapshot_writers.hpp"

#include <array>

namespace app::crypto::crypto_rpc {
namespace {

using trading::execution_preview::PreviewVenue;

constexpr std::array<std::string_view, 2> sideNames = {"buy", "sell"};
constexpr std::array<std::string_view, 4> kindNames = {"market", "limit", "stop_loss", "take_profit"};
constexpr std::array<std::string_view, 4> semanticsNames = {"market_ioc", "limit_immediate", "conditional",
                                                            "conditional"};

std::string_view networkName(trading::crypto_protocol::Network network) {
    return network == trading::crypto_protocol::Network::live ? "live" : "testnet";
}

json::Value number(const std::optional<double>& value) { return value ? json::Value{*value} : json::Value{}; }

json::Value exit(const std::optional<trading::trade_proposal::ExitLeg>& leg) {
    if (!leg) return {};
    json::Object out;
    out.add("trigger", leg->trigger.view());
    out.add("price", leg->price.view());
    return out;
}

} // namespace

json::Value draftJson(const trading::crypto_model::OrderDraft& ticket) {
    json::Object out;
    out.add("side", sideNames[static_cast<std::size_t>(ticket.side)]);
    out.add("kind", kindNames[static_cast<std::size_t>(ticket.kind)]);
    out.add("tif", trading::crypto_model::timeInForceNames[static_cast<std::size_t>(ticket.tif)]);
    out.add("size", ticket.size.view());
    out.add("price", ticket.price.view());
    out.add("trigger", ticket.trigger.view());
    out.add("reduce_only", ticket.reduceOnly);
    out.add("slippage_bps", static_cast<std::int64_t>(ticket.slippageBps));
    out.add("max_fee", ticket.maxFee.view());
    return out;
}

json::Value previewJson(const trading::execution_preview::ExecutionPreview& p) {
    json::Object out;
    out.add("status", trading::execution_preview::statusName(p.status));
    out.add("network", networkName(p.network));
    out.add("venue", p.venue == PreviewVenue::derive ? "derive" : "hyperliquid");
    out.add("contract", p.contract);
    out.add("side", sideNames[static_cast<std::size_t>(p.side)]);
    out.add("order_type", kindNames[static_cast<std::size_t>(p.kind)]);
    out.add("semantics", semanticsNames[static_cast<std::size_t>(p.kind)]);
    out.add("quantity_unit", p.contracts ? "contracts" : "base");
    out.add("requested_qty", number(p.requestedQty));
    out.add("filled_qty", p.filledQty);
    out.add("unfilled_qty", number(p.unfilledQty));
    out.add("average_price", number(p.averagePrice));
    out.add("quote_value", number(p.quoteValue));
    out.add("price_cap", number(p.priceCap));
    out.add("matching_price_cap", number(p.matchingPriceCap));
    out.add("venue_minimum_price", number(p.venueMinimumPrice));
    out.add("venue_maximum_price", number(p.venueMaximumPrice));
    out.add("venue_price_capped", p.venuePriceCapped);
    out.add("venue_limits_source_ms", json::unsignedNumber(p.venueLimitsSourceMs));
    out.add("venue_limits_age_ms", number(p.venueLimitsAgeMs));
    out.add("venue_post_only_would_cross", p.venuePostOnlyWouldCross);
    out.add("impact_bps", number(p.impactBps));
    out.add("impact_reference", "opposite_best");
    out.add("spread", number(p.spread));
    out.add("spread_bps", number(p.spreadBps));
    out.add("resting_qty", number(p.restingQty));
    out.add("cancelled_qty", number(p.cancelledQty));
    out.add("depth_exhausted", p.depthExhausted);
    out.add("price_capped", p.priceCapped);
    out.add("levels_used", json::unsignedNumber(p.levelsUsed));
    out.add("book_source_ms", json::unsignedNumber(p.bookSourceMs));
    out.add("depth_source_ms", json::unsignedNumber(p.depthSourceMs));
    out.add("age_ms", number(p.ageMs));
    out.add("fees_included", false);
    return out;
}

json::Value proposalJson(const trading::trade_proposal::Plan& plan, bool leverageVerified) {
    const bool exits = plan.stopLoss || plan.takeProfit;
    json::Object out;
    out.add("market", plan.market.view());
    out.add("network", networkName(plan.network));
    out.add("amount", plan.amount.view());
    out.add("amount_kind",
            plan.amountKind == trading::trade_proposal::AmountKind::notional ? "notional" : "margin");
    out.add("leverage", static_cast<std::int64_t>(plan.leverage));
    out.add("margin_mode",
            plan.marginMode == trading::trade_proposal::MarginMode::cross ? "cross" : "isolated");
    out.add("notional_cap", plan.notionalCap.view());
    out.add("estimated_notional", plan.estimatedNotional.view());
    out.add("estimated_initial_margin", plan.estimatedInitialMargin.view());
    out.add("price_bound", plan.priceBound.view());
    out.add("rationale", plan.rationale.view());
    out.add("evidence", plan.evidence.view());
    out.add("created_ms", json::unsignedNumber(plan.createdMs));
    out.add("leverage_verified", leverageVerified);
    out.add("stop_loss", exit(plan.stopLoss));
    out.add("take_profit", exit(plan.takeProfit));
    out.add("exit_slippage_bps", static_cast<std::int64_t>(plan.exitSlippageBps));
    out.add("grouping", exits ? "normalTpsl" : "na");
    out.add("unsigned", true);
    out.add("fees_and_funding_excluded", true);
    out.add("submission", proposalSubmission);
    return out;
}

} // namespace app::crypto::crypto_rpc
