#include "app/crypto/review.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/derive.hpp"
#include "app/crypto/markets.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_model/order.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/derive_protocol.hpp"
#include "trading/trade_proposal.hpp"
#include "json/write.hpp"

#include <array>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;
using trading::crypto_model::OrderKind;
using trading::crypto_model::OrderSide;
using trading::crypto_model::TimeInForce;
using trading::order_journal::IntentOperation;

constexpr std::size_t randomBytes = 16;
constexpr std::size_t maxCloid = 35;
constexpr std::size_t maxMarketName = 95;
constexpr std::size_t maxVenueOrderId = 79;
constexpr std::string_view groupedTpsl = "normalTpsl";
constexpr std::string_view liveValueLimit = "1000";
constexpr std::string_view testnetValueLimit = "10000";

bool pending(const Controller& c) {
    const IntentPhase phase = currentScope(c).intent.phase;
    return phase == IntentPhase::submitting || phase == IntentPhase::unknown;
}

const trading::crypto_model::Market* selectedMarket(const Controller& c) {
    const auto& data = c.market_data;
    if (!c.selected_market || !data.selected || *data.selected >= data.markets.size()) return nullptr;
    return &data.markets[*data.selected];
}

std::string_view valueLimit(const Controller& c) {
    return c.network == VenueNetwork::live ? liveValueLimit : testnetValueLimit;
}

std::optional<std::string_view> bestBid(const Controller& c) {
    if (const auto* level = c.book.bestBid()) return level->price.view();
    return std::nullopt;
}

// The first three readiness checks: who may trade, and on what account.
base::Result<void> tradingAllowed(const Controller& c) {
    TRY(journalUsable(c));
    if (c.network == VenueNetwork::live && !liveUnlocked(c)) return fail(Error::LiveTradingLocked);
    if (currentScope(c).owner.empty() || c.agent.empty() || !c.agent_verified)
        return fail(Error::WalletApprovalRequired);
    const double refreshed = c.portfolio.last_refresh;
    if (refreshed <= 0 || mediaNow(c) - refreshed > accountFreshSeconds)
        return fail(Error::RefreshAccountBeforeTrading);
    return {};
}

base::Result<std::uint8_t> legCount(const ReviewDraft& draft, Venue venue) {
    if (draft.operation != IntentOperation::order || venue != Venue::hyperliquid) return 0;
    const json::Value action = TRY(json::parse(draft.action));
    if (json::memberText(action, "grouping") != groupedTpsl) return 0;
    const json::Array* orders = json::memberOrNull(action, "orders").asArray();
    if (orders == nullptr || orders->size() < 2 || orders->size() > trading::order_journal::legSlots)
        return fail(Error::InvalidBracketOrder);
    return static_cast<std::uint8_t>(orders->size());
}

// The value cap of one order. A sell is judged at no less than the best bid (one limited far
// under the market fills at about the bid), and a trigger sell at no less than its trigger. On
// the live network a sell without a bid to judge it by is refused rather than valued at its limit.
base::Result<void> valueWithin(const Controller& c, OrderSide side, std::string_view size,
                               std::string_view price, std::string_view limit,
                               std::optional<std::string_view> bid,
                               std::optional<std::string_view> trigger = {}) {
    if (side == OrderSide::sell && !bid && c.network == VenueNetwork::live)
        return fail(Error::FreshBidRequiredForSell);
    const std::string_view floor = TRY(trading::crypto_model::valuationPrice(side, price, trigger));
    const std::string_view judged = TRY(trading::crypto_model::valuationPrice(side, floor, bid));
    return trading::crypto_model::notional(judged, size, limit);
}

// The trigger price of a Hyperliquid order entry, when it has one.
std::optional<std::string_view> triggerOf(const json::Value& order) {
    const json::Value& trigger = json::memberOrNull(json::memberOrNull(order, "t"), "trigger");
    if (const auto* text = json::memberOrNull(trigger, "triggerPx").asString())
        return std::string_view{*text};
    return std::nullopt;
}

base::Result<void> reviewHyperliquid(Controller& c) {
    if (!freshBook(c)) return fail(Error::FreshVenueBookRequired);
    const auto* market = selectedMarket(c);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    const std::string cloid = TRY(randomId());
    const auto* plan = activeProposal(c);
    const double now = mediaNow(c);
    const std::string action =
        plan != nullptr ? TRY(plan->orderAction(*market, c.book, cloid, now))
                        : TRY(trading::crypto_model::hyperliquidOrder(*market, c.ticket, c.book, cloid, now));
    const json::Value parsed = TRY(json::parse(action));
    const json::Array* orders = json::memberOrNull(parsed, "orders").asArray();
    if (orders == nullptr || orders->empty()) return fail(Error::InvalidBracketOrder);
    const std::string size{json::memberText(orders->front(), "s")};
    const std::string price{json::memberText(orders->front(), "p")};
    const std::optional<std::string_view> trigger = triggerOf(orders->front());
    const OrderSide side = plan != nullptr ? plan->entry.side : c.ticket.side;
    if (plan != nullptr) {
        if (!proposalLeverageMatches(c)) return fail(Error::VerifyPreparedLeverageFirst);
        if (!valueWithin(c, side, size, price, plan->notionalCap.view(), bestBid(c), trigger))
            return fail(Error::PreparedBudgetExceededReprepare);
        TRY(trading::trade_proposal::checkMinimum(price, size));
        if (c.ticket.kind == OrderKind::market) {
            const auto* ask = c.book.bestAsk();
            if (ask == nullptr || !plan->checkBudget(ask->price.view(), c.ticket.size.view(), bestBid(c)))
                return fail(Error::PreparedBudgetExceededReprepare);
        }
    }
    TRY(valueWithin(c, side, size, price, valueLimit(c), bestBid(c), trigger));
    return prepare(c, {.action = action, .operation = IntentOperation::order, .cloid = cloid});
}

std::string_view tifName(TimeInForce tif) {
    switch (tif) {
    case TimeInForce::ioc:
        return "ioc";
    case TimeInForce::postOnly:
        return "post_only";
    case TimeInForce::gtc:
        break;
    }
    return "gtc";
}

base::Result<void> reviewDerive(Controller& c) {
    const auto* market = selectedMarket(c);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    const auto& ticket = c.ticket;
    const bool limit = ticket.kind == OrderKind::limit;
    if (ticket.kind == OrderKind::stopLoss || ticket.kind == OrderKind::takeProfit)
        return fail(Error::DeriveV1SupportsLimitAndMarket);
    if (limit && ticket.reduceOnly && ticket.tif != TimeInForce::ioc)
        return fail(Error::DeriveReduceOnlyRequiresNonRestingOrder);
    if (ticket.maxFee.empty()) return fail(Error::MaximumFeePerUnitRequired);
    const bool buy = ticket.side == OrderSide::buy;
    const auto side =
        buy ? trading::derive_protocol::TradeSide::buy : trading::derive_protocol::TradeSide::sell;
    std::string price{ticket.price.view()};
    if (!limit) {
        if (!freshBook(c)) return fail(Error::FreshVenueBookRequired);
        const auto* reference = buy ? c.book.bestAsk() : c.book.bestBid();
        if (reference == nullptr) return fail(Error::FreshVenueBookRequired);
        price = TRY(trading::derive_protocol::marketPrice(reference->price.view(), market->tickSize.view(),
                                                          ticket.slippageBps, side));
    }
    const std::uint64_t subaccount = TRY(derive::subaccount(c));
    TRY(trading::derive_protocol::tradeData(*market, ticket.size.view(), price, ticket.maxFee.view(),
                                            subaccount, side));
    // A limit order needs no book; only a fresh one's bid values a sell.
    const std::optional<std::string_view> bid = freshBook(c) ? bestBid(c) : std::nullopt;
    TRY(valueWithin(c, ticket.side, ticket.size.view(), price, valueLimit(c), bid));
    TRY(trading::crypto_model::notional(ticket.maxFee.view(), ticket.size.view(), deriveFeeCap));
    const std::string label = TRY(randomId());

    json::Object params;
    params.add("subaccount_id", static_cast<std::int64_t>(subaccount));
    params.add("instrument_name", market->name.view());
    params.add("direction", buy ? "buy" : "sell");
    params.add("amount", ticket.size.view());
    params.add("limit_price", price);
    params.add("max_fee", ticket.maxFee.view());
    params.add("order_type", limit ? "limit" : "market");
    params.add("time_in_force", limit ? tifName(ticket.tif) : std::string_view{"ioc"});
    params.add("reduce_only", ticket.reduceOnly);
    params.add("label", label);
    return prepare(c, {.action = json::write(json::Value{std::move(params)}),
                       .operation = IntentOperation::order,
                       .cloid = label,
                       .subaccount = subaccount,
                       .derive_nonce = true});
}

// A Hyperliquid "oid": a non-negative integer, or its decimal text.
std::optional<std::uint64_t> orderIdOf(const json::Value& value) {
    if (value.isString() || value.asInteger() != nullptr || value.asNumberText() != nullptr)
        return json::integer(value);
    return std::nullopt;
}

const json::Array* openOrders(const Controller& c) {
    return c.portfolio.open_orders ? c.portfolio.open_orders->asArray() : nullptr;
}

void loadCancelMarket(Controller& c, bool changed) {
    if (!changed || c.offline) return;
    if (auto loaded = markets::loadSelectedMarket(c); !loaded) {
        if (c.notice != nullptr) c.notice->show(loaded.error());
    }
}

} // namespace

base::Result<std::string> randomId() {
    std::array<std::uint8_t, randomBytes> bytes{};
    if (kesto_crypto_random(bytes.data(), bytes.size()) == 0) return fail(Error::SecureRandomUnavailable);
    return trading::crypto_protocol::hex(std::span<const std::uint8_t>{bytes});
}

bool freshBook(const Controller& c) {
    const auto& book = c.book;
    const double now = mediaNow(c);
    if (book.receivedAt <= 0 || book.receivedAt > now || now - book.receivedAt > bookFreshSeconds)
        return false;
    if (book.bidCount == 0 || book.askCount == 0 || book.venueTime == 0) return false;
    const std::uint64_t wall = wallNow(c);
    return wall >= book.venueTime && wall - book.venueTime <= bookLagMs;
}

std::optional<trading::execution_preview::ExecutionPreview> executionPreview(const Controller& c) {
    namespace preview = trading::execution_preview;
    const auto* market = selectedMarket(c);
    const auto network = c.network == VenueNetwork::live ? trading::crypto_protocol::Network::live
                                                         : trading::crypto_protocol::Network::testnet;
    const auto venue =
        c.venue == Venue::derive ? preview::PreviewVenue::derive : preview::PreviewVenue::hyperliquid;
    // Derive matches within the band its live ticker for the market states.
    std::optional<preview::TickerBand> band;
    if (c.venue == Venue::derive && market != nullptr) {
        for (const auto& slot : c.stream.tickers.slots) {
            if (slot.name.view() != market->name.view()) continue;
            band = preview::TickerBand{.minimum = slot.quote.minimumPrice.view(),
                                       .maximum = slot.quote.maximumPrice.view(),
                                       .venueMs = slot.quote.venueTime,
                                       .receivedAt = slot.quote.receivedAt};
            break;
        }
    }
    return preview::estimate(
        {.market = market,
         .ticket = c.ticket,
         .book = &c.book,
         .depth = {.network = network,
                   .venue = venue,
                   .market = market != nullptr ? market->name.view() : std::string_view{},
                   .venueMs = c.book.venueTime,
                   .receivedAt = c.book.receivedAt},
         .ticker = band,
         .network = network,
         .venue = venue,
         .connected = c.stream.connected,
         .offline = c.offline,
         .now = mediaNow(c),
         .nowMs = wallNow(c)});
}

base::Result<void> readiness(const Controller& c) {
    TRY(tradingAllowed(c));
    if (pending(c)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    if (!c.selected_market) return fail(Error::SelectVenueMarket);
    return {};
}

base::Result<void> prepare(Controller& c, const ReviewDraft& draft) {
    TRY(readiness(c));
    const std::string id = TRY(randomId());
    const std::uint64_t nonce = kesto_crypto_nonce(static_cast<std::int32_t>(scopeIndex(c)), wallNow(c));
    if (nonce == 0) return fail(keychainFailure(c, Error::CannotPersistSigningNonce));
    // The nonce is spent either way; the checks run again because the Keychain call may have
    // taken long enough for the account to go stale.
    TRY(readiness(c));

    const trading::order_journal::VenueScope& scope = currentScope(c);
    if (draft.cloid.size() > maxCloid) return fail(Error::InvalidText);
    trading::order_journal::OrderIntent intent;
    intent.network = c.network;
    intent.venue = c.venue;
    TRY(intent.owner.set(scope.owner.view()));
    TRY(intent.agent.set(c.agent.view()));
    TRY(intent.market.set(c.selected_market->view()));
    TRY(intent.id.set(id));
    TRY(intent.cloid.set(draft.cloid));
    TRY(intent.action.set(draft.action));
    if (draft.derive_nonce && nonce > UINT64_MAX / deriveNonceScale) return fail(Error::Overflow);
    intent.nonce = draft.derive_nonce ? nonce * deriveNonceScale : nonce;
    intent.order_id = draft.order_id;
    TRY(intent.venue_order_id.set(draft.venue_order_id));
    intent.subaccount = draft.subaccount;
    intent.created_at = wallNow(c);
    intent.expires_ms = intent.created_at + reviewLifeMs;
    intent.phase = IntentPhase::reviewed;
    intent.operation = draft.operation;
    intent.leg_count = TRY(legCount(draft, c.venue));

    // The whole intent is stored in one write: a review that did not reach the disk is dropped,
    // never left half-built where it could be submitted.
    trading::order_journal::OrderIntent& stored = currentScope(c).intent;
    const trading::order_journal::OrderIntent previous = stored;
    stored = intent;
    if (auto persisted = persist(c); !persisted) {
        stored = previous;
        return persisted;
    }
    ++c.revision;
    status(c, reviewReady, false);
    if (c.show_review) c.show_review();
    return {};
}

base::Result<void> review(Controller& c) {
    TRY(journalUsable(c));
    return c.venue == Venue::derive ? reviewDerive(c) : reviewHyperliquid(c);
}

base::Result<void> reviewLeverage(Controller& c, std::uint8_t leverage, bool cross) {
    TRY(journalUsable(c));
    const auto* market = selectedMarket(c);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    if (c.venue == Venue::derive) return fail(Error::DeriveLeverageSetByVenueMargin);
    if (leverage == 0 || leverage > market->maxLeverage) return fail(Error::InvalidLeverage);
    json::Object action;
    action.add("type", "updateLeverage");
    action.add("asset", static_cast<std::int64_t>(market->assetIndex));
    action.add("isCross", cross);
    action.add("leverage", static_cast<std::int64_t>(leverage));
    return prepare(
        c, {.action = json::write(json::Value{std::move(action)}), .operation = IntentOperation::leverage});
}

base::Result<void> reviewCancel(Controller& c, std::uint64_t orderId) {
    TRY(journalUsable(c));
    if (pending(c)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    TRY(tradingAllowed(c));
    const json::Array* orders = openOrders(c);
    if (orders == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    const json::Value* match = nullptr;
    for (const json::Value& order : *orders) {
        if (!order.isObject() || orderIdOf(json::memberOrNull(order, "oid")) != orderId) continue;
        if (!account::executionContract(c, json::memberText(order, "coin"))) continue;
        match = &order;
        break;
    }
    if (match == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    const json::Value& cloidValue = json::memberOrNull(*match, "cloid");
    const std::string cloid{json::memberText(*match, "cloid")};
    if ((!cloidValue.isNull() && !cloidValue.isString()) || cloid.size() > maxCloid)
        return fail(Error::InvalidText);
    const std::string coin{json::memberText(*match, "coin")};
    if (coin.size() > maxMarketName) return fail(Error::InvalidText);

    const bool changed = TRY(selectCancelMarket(c, coin));
    const auto* market = selectedMarket(c);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    json::Object cancel;
    cancel.add("a", static_cast<std::int64_t>(market->assetIndex));
    cancel.add("o", static_cast<std::int64_t>(orderId));
    json::Object action;
    action.add("type", "cancel");
    action.add("cancels", json::Array{json::Value{std::move(cancel)}});
    TRY(prepare(c, {.action = json::write(json::Value{std::move(action)}),
                    .operation = IntentOperation::cancel,
                    .cloid = cloid,
                    .order_id = orderId}));
    loadCancelMarket(c, changed);
    return {};
}

base::Result<void> reviewDeriveCancel(Controller& c, std::string_view orderId) {
    TRY(journalUsable(c));
    if (pending(c)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    if (orderId.empty() || orderId.size() > maxVenueOrderId) return fail(Error::InvalidOrderId);
    const json::Array* orders = openOrders(c);
    if (orders == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    const std::uint64_t subaccount = TRY(derive::subaccount(c));
    const json::Value* match = nullptr;
    for (const json::Value& order : *orders) {
        const json::Value& id = json::memberOrNull(order, "order_id");
        if (!id.isString() || *id.asString() != orderId) continue;
        if (orderIdOf(json::memberOrNull(order, "subaccount_id")) != subaccount) continue;
        match = &order;
        break;
    }
    if (match == nullptr) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    const std::string instrument{json::memberText(*match, "instrument_name")};
    if (!trading::crypto_protocol::acceptableText(instrument, maxMarketName)) return fail(Error::InvalidText);

    const bool changed = TRY(selectCancelMarket(c, instrument));
    if (selectedMarket(c) == nullptr) return fail(Error::SelectVenueMarket);
    const std::uint64_t id = TRY(derive::subaccount(c));
    json::Object cancel;
    cancel.add("subaccount_id", static_cast<std::int64_t>(id));
    cancel.add("order_id", orderId);
    cancel.add("instrument_name", instrument);
    TRY(prepare(c, {.action = json::write(json::Value{std::move(cancel)}),
                    .operation = IntentOperation::cancel,
                    .venue_order_id = std::string{orderId},
                    .subaccount = id}));
    loadCancelMarket(c, changed);
    return {};
}

base::Result<bool> selectCancelMarket(Controller& c, std::string_view name) {
    if (pending(c)) return fail(Error::ReconcilePendingOrderBeforeRetry);
    const auto& list = c.market_data.markets;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name.view() != name) continue;
        if (c.market_data.selected == i && c.selected_market) return false;
        markets::selectMarketState(c, i);
        return true;
    }
    return fail(Error::UnknownVenueMarket);
}

std::optional<std::string_view> cancelTarget(const Controller& c, std::uint64_t pane, std::uint64_t row) {
    const auto found = c.cancel_targets.find({.pane = pane, .row = row});
    if (found == c.cancel_targets.end()) return std::nullopt;
    return found->second.view();
}

void pruneCancelTargets(Controller& c, const std::function<bool(std::uint64_t pane)>& paneExists) {
    std::erase_if(c.cancel_targets,
                  [&](const auto& entry) { return entry.first.pane != 0 && !paneExists(entry.first.pane); });
}

void ticketChanged(Controller& c) {
    auto& intent = currentScope(c).intent;
    if (intent.phase != IntentPhase::reviewed) return;
    intent.phase = IntentPhase::empty;
    ++c.revision;
}

} // namespace app::crypto::crypto
