#include "trading/order_review.hpp"

#include "trading/crypto_protocol/text.hpp"
#include "trading/derive_protocol.hpp"
#include "json/write.hpp"

namespace trading::order_review {
namespace {

using base::Error;
using base::fail;
using crypto_model::OrderKind;
using crypto_model::OrderSide;

// The longest texts the journal entry's fields take, in bytes.
constexpr std::size_t maxCloid = 35;
constexpr std::size_t maxMarketName = 95;
constexpr std::size_t maxVenueOrderId = 79;

// The grouping of a Hyperliquid entry sent with its exits.
constexpr std::string_view groupedTpsl = "normalTpsl";

// The most one order may be worth, in USD.
constexpr std::string_view liveValueLimit = "1000";
constexpr std::string_view testnetValueLimit = "10000";

base::Result<void> journalUsable(const Snapshot& s) {
    if (s.journal_held) return fail(Error::OrderJournalUnreadable);
    return {};
}

bool pending(const Snapshot& s) {
    return s.phase == IntentPhase::submitting || s.phase == IntentPhase::unknown;
}

std::string_view valueLimit(const Snapshot& s) {
    return s.network == VenueNetwork::live ? liveValueLimit : testnetValueLimit;
}

std::optional<std::string_view> bestBid(const crypto_model::Book& book) {
    if (const auto* level = book.bestBid()) return level->price.view();
    return std::nullopt;
}

base::Result<std::uint8_t> legCount(const Draft& draft, Venue venue) {
    if (draft.operation != IntentOperation::order || venue != Venue::hyperliquid) return 0;
    const json::Value action = TRY(json::parse(draft.action));
    if (json::memberText(action, "grouping") != groupedTpsl) return 0;
    const json::Array* orders = json::memberOrNull(action, "orders").asArray();
    if (orders == nullptr || orders->size() < 2 || orders->size() > order_journal::legSlots)
        return fail(Error::InvalidBracketOrder);
    return static_cast<std::uint8_t>(orders->size());
}

// The value cap of one order. A sell is judged at no less than the best bid (one limited far
// under the market fills at about the bid), and a trigger sell at no less than its trigger. On
// the live network a sell without a bid to judge it by is refused rather than valued at its limit.
base::Result<void> valueWithin(const Snapshot& s, OrderSide side, std::string_view size,
                               std::string_view price, std::string_view limit,
                               std::optional<std::string_view> bid,
                               std::optional<std::string_view> trigger = {}) {
    if (side == OrderSide::sell && !bid && s.network == VenueNetwork::live)
        return fail(Error::FreshBidRequiredForSell);
    const std::string_view floor = TRY(crypto_model::valuationPrice(side, price, trigger));
    const std::string_view judged = TRY(crypto_model::valuationPrice(side, floor, bid));
    return crypto_model::notional(judged, size, limit);
}

// The trigger price of a Hyperliquid order entry, when it has one.
std::optional<std::string_view> triggerOf(const json::Value& order) {
    const json::Value& trigger = json::memberOrNull(json::memberOrNull(order, "t"), "trigger");
    if (const auto* text = json::memberOrNull(trigger, "triggerPx").asString())
        return std::string_view{*text};
    return std::nullopt;
}

// A Hyperliquid "oid": a non-negative integer, or its decimal text.
std::optional<std::uint64_t> orderIdOf(const json::Value& value) {
    if (value.isString() || value.asInteger() != nullptr || value.asNumberText() != nullptr)
        return json::integer(value);
    return std::nullopt;
}

const json::Array* openOrders(const Snapshot& s) {
    return s.open_orders != nullptr ? s.open_orders->asArray() : nullptr;
}

} // namespace

const crypto_model::Market* selectedMarket(const Snapshot& s) {
    if (!s.selected || !s.selected_index || *s.selected_index >= s.markets.size()) return nullptr;
    return &s.markets[*s.selected_index];
}

bool freshBook(const crypto_model::Book& book, Clock now) {
    if (book.receivedAt <= 0 || book.receivedAt > now.media || now.media - book.receivedAt > bookFreshSeconds)
        return false;
    if (book.bidCount == 0 || book.askCount == 0 || book.venueTime == 0) return false;
    return now.wall_ms >= book.venueTime && now.wall_ms - book.venueTime <= bookLagMs;
}

bool executionContract(Venue venue, std::optional<std::string_view> selected, std::string_view name) {
    if (name.empty()) return false;
    if (venue == Venue::derive) return true;
    if (name.starts_with('@') || name.find('/') != std::string_view::npos || !selected) return false;
    return crypto_model::dexOf(name) == crypto_model::dexOf(*selected);
}

base::Result<std::uint64_t> subaccountId(std::string_view digits) {
    const auto id = json::integer(json::Value{digits});
    if (!id || *id == 0) return fail(Error::ExplicitSubaccountRequired);
    return *id;
}

base::Result<void> tradingAllowed(const Snapshot& s, Clock now) {
    TRY(journalUsable(s));
    if (s.network == VenueNetwork::live && !s.live_unlocked) return fail(Error::LiveTradingLocked);
    if (s.owner.empty() || s.agent.empty() || !s.agent_verified) return fail(Error::WalletApprovalRequired);
    if (s.account_refreshed <= 0 || now.media - s.account_refreshed > accountFreshSeconds)
        return fail(Error::RefreshAccountBeforeTrading);
    return {};
}

base::Result<void> readiness(const Snapshot& s, Clock now) {
    TRY(tradingAllowed(s, now));
    if (pending(s)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    if (!s.selected) return fail(Error::SelectVenueMarket);
    return {};
}

base::Result<order_journal::OrderIntent> intent(const Snapshot& s, const Draft& draft, Stamp stamp,
                                                Clock now) {
    TRY(readiness(s, now));
    if (draft.cloid.size() > maxCloid) return fail(Error::InvalidText);
    order_journal::OrderIntent intent;
    intent.network = s.network;
    intent.venue = s.venue;
    TRY(intent.owner.set(s.owner));
    TRY(intent.agent.set(s.agent));
    TRY(intent.market.set(*s.selected));
    TRY(intent.id.set(stamp.id));
    TRY(intent.cloid.set(draft.cloid));
    TRY(intent.action.set(draft.action));
    if (draft.derive_nonce && stamp.nonce > UINT64_MAX / deriveNonceScale) return fail(Error::Overflow);
    intent.nonce = draft.derive_nonce ? stamp.nonce * deriveNonceScale : stamp.nonce;
    intent.order_id = draft.order_id;
    TRY(intent.venue_order_id.set(draft.venue_order_id));
    intent.subaccount = draft.subaccount;
    intent.created_at = now.wall_ms;
    intent.expires_ms = intent.created_at + reviewLifeMs;
    intent.phase = IntentPhase::reviewed;
    intent.operation = draft.operation;
    intent.leg_count = TRY(legCount(draft, s.venue));
    return intent;
}

base::Result<void> hyperliquidOrderReady(const Snapshot& s, Clock now) {
    TRY(journalUsable(s));
    if (!freshBook(s.book, now)) return fail(Error::FreshVenueBookRequired);
    if (selectedMarket(s) == nullptr) return fail(Error::SelectVenueMarket);
    return {};
}

base::Result<Draft> hyperliquidOrder(const Snapshot& s, std::string_view cloid, Clock now) {
    const auto* market = selectedMarket(s);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    const auto* plan = s.proposal;
    const std::string action =
        plan != nullptr ? TRY(plan->orderAction(*market, s.book, cloid, now.media))
                        : TRY(crypto_model::hyperliquidOrder(*market, s.ticket, s.book, cloid, now.media));
    const json::Value parsed = TRY(json::parse(action));
    const json::Array* orders = json::memberOrNull(parsed, "orders").asArray();
    if (orders == nullptr || orders->empty()) return fail(Error::InvalidBracketOrder);
    const std::string size{json::memberText(orders->front(), "s")};
    const std::string price{json::memberText(orders->front(), "p")};
    const std::optional<std::string_view> trigger = triggerOf(orders->front());
    const OrderSide side = plan != nullptr ? plan->entry.side : s.ticket.side;
    const std::optional<std::string_view> bid = bestBid(s.book);
    if (plan != nullptr) {
        if (!s.proposal_leverage_verified) return fail(Error::VerifyPreparedLeverageFirst);
        if (!valueWithin(s, side, size, price, plan->notionalCap.view(), bid, trigger))
            return fail(Error::PreparedBudgetExceededReprepare);
        TRY(trade_proposal::checkMinimum(price, size));
        if (s.ticket.kind == OrderKind::market) {
            const auto* ask = s.book.bestAsk();
            if (ask == nullptr || !plan->checkBudget(ask->price.view(), s.ticket.size.view(), bid))
                return fail(Error::PreparedBudgetExceededReprepare);
        }
    }
    TRY(valueWithin(s, side, size, price, valueLimit(s), bid, trigger));
    return Draft{.action = action, .operation = IntentOperation::order, .cloid = std::string{cloid}};
}

base::Result<DeriveOrder> deriveOrder(const Snapshot& s, Clock now) {
    TRY(journalUsable(s));
    const auto* market = selectedMarket(s);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    const auto& ticket = s.ticket;
    const bool limit = ticket.kind == OrderKind::limit;
    if (ticket.kind == OrderKind::stopLoss || ticket.kind == OrderKind::takeProfit)
        return fail(Error::DeriveV1SupportsLimitAndMarket);
    if (limit && ticket.reduceOnly && ticket.tif != crypto_model::TimeInForce::ioc)
        return fail(Error::DeriveReduceOnlyRequiresNonRestingOrder);
    if (ticket.maxFee.empty()) return fail(Error::MaximumFeePerUnitRequired);
    const bool buy = ticket.side == OrderSide::buy;
    const auto side = buy ? derive_protocol::TradeSide::buy : derive_protocol::TradeSide::sell;
    std::string price{ticket.price.view()};
    const bool fresh = freshBook(s.book, now);
    if (!limit) {
        if (!fresh) return fail(Error::FreshVenueBookRequired);
        const auto* reference = buy ? s.book.bestAsk() : s.book.bestBid();
        if (reference == nullptr) return fail(Error::FreshVenueBookRequired);
        price = TRY(derive_protocol::marketPrice(reference->price.view(), market->tickSize.view(),
                                                 ticket.slippageBps, side));
    }
    const std::uint64_t subaccount = TRY(subaccountId(s.subaccount));
    TRY(derive_protocol::tradeData(*market, ticket.size.view(), price, ticket.maxFee.view(), subaccount,
                                   side));
    // A limit order needs no book; only a fresh one's bid values a sell.
    const std::optional<std::string_view> bid = fresh ? bestBid(s.book) : std::nullopt;
    TRY(valueWithin(s, ticket.side, ticket.size.view(), price, valueLimit(s), bid));
    TRY(crypto_model::notional(ticket.maxFee.view(), ticket.size.view(), deriveFeeCap));
    return DeriveOrder{
        .instrument = std::string{market->name.view()}, .price = price, .subaccount = subaccount};
}

Draft deriveOrderDraft(const crypto_model::OrderDraft& ticket, const DeriveOrder& order,
                       std::string_view label) {
    const bool buy = ticket.side == OrderSide::buy;
    const bool limit = ticket.kind == OrderKind::limit;
    json::Object params;
    params.add("subaccount_id", static_cast<std::int64_t>(order.subaccount));
    params.add("instrument_name", order.instrument);
    params.add("direction", buy ? "buy" : "sell");
    params.add("amount", ticket.size.view());
    params.add("limit_price", order.price);
    params.add("max_fee", ticket.maxFee.view());
    params.add("order_type", limit ? "limit" : "market");
    params.add("time_in_force", crypto_model::timeInForceNames[static_cast<std::size_t>(
                                    limit ? ticket.tif : crypto_model::TimeInForce::ioc)]);
    params.add("reduce_only", ticket.reduceOnly);
    params.add("label", label);
    return {.action = json::write(json::Value{std::move(params)}),
            .operation = IntentOperation::order,
            .cloid = std::string{label},
            .subaccount = order.subaccount,
            .derive_nonce = true};
}

base::Result<Draft> leverage(const Snapshot& s, std::uint8_t leverage, bool cross) {
    TRY(journalUsable(s));
    const auto* market = selectedMarket(s);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    if (s.venue == Venue::derive) return fail(Error::DeriveLeverageSetByVenueMargin);
    if (leverage == 0 || leverage > market->maxLeverage) return fail(Error::InvalidLeverage);
    json::Object action;
    action.add("type", "updateLeverage");
    action.add("asset", static_cast<std::int64_t>(market->assetIndex));
    action.add("isCross", cross);
    action.add("leverage", static_cast<std::int64_t>(leverage));
    return Draft{.action = json::write(json::Value{std::move(action)}),
                 .operation = IntentOperation::leverage};
}

base::Result<CancelTarget> hyperliquidCancelTarget(const Snapshot& s, std::uint64_t orderId, Clock now) {
    TRY(journalUsable(s));
    if (pending(s)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    TRY(tradingAllowed(s, now));
    const json::Array* orders = openOrders(s);
    if (orders == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    const json::Value* match = nullptr;
    for (const json::Value& order : *orders) {
        if (!order.isObject() || orderIdOf(json::memberOrNull(order, "oid")) != orderId) continue;
        if (!executionContract(s.venue, s.selected, json::memberText(order, "coin"))) continue;
        match = &order;
        break;
    }
    if (match == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    const json::Value& cloidValue = json::memberOrNull(*match, "cloid");
    std::string cloid{json::memberText(*match, "cloid")};
    if ((!cloidValue.isNull() && !cloidValue.isString()) || cloid.size() > maxCloid)
        return fail(Error::InvalidText);
    std::string coin{json::memberText(*match, "coin")};
    if (coin.size() > maxMarketName) return fail(Error::InvalidText);
    return CancelTarget{.market = std::move(coin), .cloid = std::move(cloid)};
}

base::Result<Draft> hyperliquidCancel(const Snapshot& s, std::uint64_t orderId, const CancelTarget& target) {
    const auto* market = selectedMarket(s);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    json::Object cancel;
    cancel.add("a", static_cast<std::int64_t>(market->assetIndex));
    cancel.add("o", static_cast<std::int64_t>(orderId));
    json::Object action;
    action.add("type", "cancel");
    action.add("cancels", json::Array{json::Value{std::move(cancel)}});
    return Draft{.action = json::write(json::Value{std::move(action)}),
                 .operation = IntentOperation::cancel,
                 .cloid = target.cloid,
                 .order_id = orderId};
}

base::Result<CancelTarget> deriveCancelTarget(const Snapshot& s, std::string_view orderId) {
    TRY(journalUsable(s));
    if (pending(s)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    if (orderId.empty() || orderId.size() > maxVenueOrderId) return fail(Error::InvalidOrderId);
    const json::Array* orders = openOrders(s);
    if (orders == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    const std::uint64_t subaccount = TRY(subaccountId(s.subaccount));
    const json::Value* match = nullptr;
    for (const json::Value& order : *orders) {
        const json::Value& id = json::memberOrNull(order, "order_id");
        if (!id.isString() || *id.asString() != orderId) continue;
        if (orderIdOf(json::memberOrNull(order, "subaccount_id")) != subaccount) continue;
        match = &order;
        break;
    }
    if (match == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    std::string instrument{json::memberText(*match, "instrument_name")};
    if (!crypto_protocol::acceptableText(instrument, maxMarketName)) return fail(Error::InvalidText);
    return CancelTarget{.market = std::move(instrument)};
}

base::Result<Draft> deriveCancel(const Snapshot& s, std::string_view orderId, const CancelTarget& target) {
    if (selectedMarket(s) == nullptr) return fail(Error::SelectVenueMarket);
    const std::uint64_t id = TRY(subaccountId(s.subaccount));
    json::Object cancel;
    cancel.add("subaccount_id", static_cast<std::int64_t>(id));
    cancel.add("order_id", orderId);
    cancel.add("instrument_name", target.market);
    return Draft{.action = json::write(json::Value{std::move(cancel)}),
                 .operation = IntentOperation::cancel,
                 .venue_order_id = std::string{orderId},
                 .subaccount = id};
}

base::Result<std::optional<std::size_t>> cancelMarket(const Snapshot& s, std::string_view name) {
    if (pending(s)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    for (std::size_t i = 0; i < s.markets.size(); ++i) {
        if (s.markets[i].name.view() != name) continue;
        if (s.selected_index == i && s.selected) return std::nullopt;
        return i;
    }
    return fail(Error::UnknownVenueMarket);
}

} // namespace trading::order_review
