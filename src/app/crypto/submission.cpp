#include "app/crypto/submission.hpp"

#include "app/crypto/derive.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/wallet.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_model/order.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/crypto_protocol/msgpack.hpp"
#include "trading/derive_protocol.hpp"
#include "json/write.hpp"

#include <array>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;
using trading::crypto_model::OrderKind;
using trading::crypto_model::OrderSide;
using trading::order_journal::IntentOperation;
using Signature = std::array<std::uint8_t, 65>;

constexpr std::int32_t agentRole = 0;
constexpr std::int32_t localWalletRole = 1;

trading::crypto_protocol::Network protocolNetwork(VenueNetwork network) {
    return network == VenueNetwork::live ? trading::crypto_protocol::Network::live
                                         : trading::crypto_protocol::Network::testnet;
}

base::Result<Signature> sign(Controller& c, const trading::crypto_protocol::Digest& digest) {
    Signature signature{};
    const std::int32_t role = currentScope(c).local ? localWalletRole : agentRole;
    if (kesto_crypto_sign(static_cast<std::int32_t>(scopeIndex(c)), role, digest.data(), signature.data()) ==
        0)
        return fail(keychainFailure(c, Error::KeychainSigningFailed));
    return signature;
}

// Step 10 of the check: a market entry of a staged proposal is re-judged against the book now.
base::Result<void> proposalStillHolds(const Controller& c) {
    const auto* plan = activeProposal(c);
    if (plan == nullptr) return {};
    if (!proposalLeverageMatches(c)) return fail(Error::VerifyPreparedLeverageFirst);
    if (c.ticket.kind != OrderKind::market) return {};
    if (!freshBook(c)) return fail(Error::FreshVenueBookRequired);
    const auto* ask = c.book.bestAsk();
    const auto* bid = c.book.bestBid();
    if (ask == nullptr || bid == nullptr) return fail(Error::FreshVenueBookRequired);
    if (!trading::crypto_model::notional(ask->price.view(), c.ticket.size.view(), plan->notionalCap.view()))
        return fail(Error::PreparedBudgetExceededReprepare);
    const bool buy = plan->entry.side == OrderSide::buy;
    return plan->checkExits(buy ? ask->price.view() : bid->price.view());
}

// The journal says submitting before anything is sent; a journal that cannot be written leaves
// the intent reviewed, so nothing was sent and nothing is locked. A request that could not be
// handed over now (offline, too many pending) is refused before it is journalled.
base::Result<void> journalSubmitting(Controller& c) {
    TRY(sendable(c));
    auto& intent = currentScope(c).intent;
    intent.phase = IntentPhase::submitting;
    if (auto persisted = persist(c); !persisted) {
        intent.phase = IntentPhase::reviewed;
        return persisted;
    }
    ++c.revision;
    return {};
}

// Step T: sent once. A request that could not be handed over may still have been built, so the
// intent becomes unknown rather than reviewed.
base::Result<void> sendOnce(Controller& c, std::string_view path, std::string_view body,
                            std::string_view headers) {
    const auto sent = send(c, {.kind = RequestKind::submission,
                               .path = path,
                               .body_text = body,
                               .headers = headers,
                               .serves_intent = true});
    if (sent) return {};
    currentScope(c).intent.phase = IntentPhase::unknown;
    TRY(persist(c));
    return sent;
}

// The status while the venue's answer is awaited; a refusal the transport answered at once has
// already said why the request did not leave.
void waitForVenue(Controller& c, std::string_view text) {
    if (currentScope(c).intent.phase == IntentPhase::submitting) status(c, text, false);
}

std::string hyperliquidBody(const trading::order_journal::OrderIntent& intent, const Signature& signature) {
    std::string body = "{\"action\":";
    body += intent.action.view();
    body += ",\"nonce\":";
    body += std::to_string(intent.nonce);
    body += ",\"signature\":";
    body += json::write(wallet::signatureObject(signature));
    body += ",\"expiresAfter\":";
    body += std::to_string(intent.expires_ms);
    body += '}';
    return body;
}

base::Result<void> submitHyperliquid(Controller& c, std::string_view reviewId) {
    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    const json::Value action = TRY(json::parse(intent.action.view()));
    const auto connection =
        TRY(trading::crypto_protocol::actionHash(action, intent.nonce, intent.expires_ms));
    const auto digest =
        trading::crypto_protocol::exchangeActionDigest(protocolNetwork(intent.network), connection);
    const Signature signature = TRY(sign(c, digest));
    TRY(checkSubmission(c, reviewId));
    const std::string body = hyperliquidBody(intent, signature);
    TRY(journalSubmitting(c));
    TRY(sendOnce(c, "/exchange", body, "{}"));
    waitForVenue(c, submittingOnce);
    return {};
}

// Adds or replaces a member, keeping the order of the others.
void put(json::Object& object, std::string_view key, json::Value value) {
    if (json::Value* held = object.find(key)) {
        *held = std::move(value);
        return;
    }
    object.add(std::string{key}, std::move(value));
}

base::Result<void> submitDerive(Controller& c, std::string_view reviewId) {
    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    const std::uint64_t subaccount = TRY(derive::subaccount(c));
    if (subaccount != intent.subaccount) return fail(Error::ReviewScopeChanged);
    json::Value action = TRY(json::parse(intent.action.view()));
    if (intent.operation == IntentOperation::leverage) return fail(Error::DeriveLeverageSetByVenueMargin);
    const bool order = intent.operation == IntentOperation::order;
    const bool market = order && json::memberText(action, "order_type") == "market";
    if (order) {
        const trading::crypto_model::Market* selected = markets::selectedMarket(c);
        if (!selected) return fail(Error::SelectVenueMarket);
        if (selected->name.view() != intent.market.view()) return fail(Error::ReviewScopeChanged);
        if (market && !freshBook(c)) return fail(Error::FreshVenueBookRequired);
        const auto side = json::memberText(action, "direction") == "buy"
                              ? trading::derive_protocol::TradeSide::buy
                              : trading::derive_protocol::TradeSide::sell;
        const auto trade = TRY(trading::derive_protocol::tradeData(
            *selected, json::memberText(action, "amount"), json::memberText(action, "limit_price"),
            json::memberText(action, "max_fee"), intent.subaccount, side));
        const std::uint64_t expiry = intent.created_at / 1000 + deriveSignatureSeconds;
        const auto digest = TRY(trading::crypto_protocol::deriveDigest(
            intent.subaccount, intent.nonce, trading::crypto_protocol::deriveTradeModule, trade, expiry,
            intent.owner.view(), intent.agent.view(), protocolNetwork(intent.network)));
        const Signature signature = TRY(sign(c, digest));
        json::Object* params = action.asObject();
        if (params == nullptr) return fail(Error::InvalidAction);
        put(*params, "nonce", std::to_string(intent.nonce));
        put(*params, "signer", intent.agent.view());
        put(*params, "signature", trading::crypto_protocol::hex(signature));
        put(*params, "signature_expiry_sec", static_cast<std::int64_t>(expiry));
    }
    const std::string headers = TRY(derive::authHeaders(c));
    TRY(checkSubmission(c, reviewId));
    if (market && !freshBook(c)) return fail(Error::FreshVenueBookRequired);
    const std::string body = order ? json::write(action) : std::string{intent.action.view()};
    TRY(journalSubmitting(c));
    TRY(sendOnce(c, order ? "/private/order" : "/private/cancel", body, headers));
    waitForVenue(c, submittingDerive);
    return {};
}

} // namespace

base::Result<void> checkSubmission(const Controller& c, std::string_view reviewId) {
    const trading::order_journal::VenueScope& scope = currentScope(c);
    const trading::order_journal::OrderIntent& intent = scope.intent;
    TRY(trading::order_review::tradingAllowed(reviewSnapshot(c), reviewClock(c)));
    if (intent.phase == IntentPhase::submitting || intent.phase == IntentPhase::unknown)
        return fail(Error::ReconcilePendingOrderBeforeRetry);
    if (intent.phase != IntentPhase::reviewed) return fail(Error::OrderNotReviewed);
    if (intent.network != c.network || intent.venue != c.venue || intent.owner.view() != scope.owner.view() ||
        intent.agent.view() != c.agent.view())
        return fail(Error::ReviewScopeChanged);
    if (intent.id.view() != reviewId) return fail(Error::StaleReview);
    const std::uint64_t now = wallNow(c);
    if (now < intent.created_at || now > intent.expires_ms) return fail(Error::ReviewExpired);
    if (intent.operation != IntentOperation::order || intent.venue == Venue::derive) return {};
    TRY(proposalStillHolds(c));
    if (!freshBook(c)) return fail(Error::FreshVenueBookRequired);
    return {};
}

base::Result<void> submit(Controller& c, std::string_view reviewId, Origin origin) {
    if (origin == Origin::agent) {
        if (activeProposal(c) != nullptr) return fail(Error::PreparedTradeRequiresUserConfirmation);
        if (c.network == VenueNetwork::live) return fail(Error::AutomationIsTestnetOnly);
    }
    TRY(checkSubmission(c, reviewId));
    return c.venue == Venue::derive ? submitDerive(c, reviewId) : submitHyperliquid(c, reviewId);
}

base::Result<void> submitReview(Controller& c, std::string_view shownReviewId, Origin origin) {
    if (shownReviewId.empty()) return fail(Error::StaleReview);
    return submit(c, shownReviewId, origin);
}

ConsentScope consentScope(const Controller& c) {
    return {
        .venue = c.venue, .network = c.network, .generation = c.generation, .owner = currentScope(c).owner};
}

base::Result<void> applyLiveConsent(Controller& c, const ConsentScope& asked, bool agreed, Origin origin) {
    if (origin == Origin::agent) return fail(Error::AutomationIsTestnetOnly);
    const ConsentScope now = consentScope(c);
    if (now.venue != asked.venue || now.network != asked.network || now.generation != asked.generation ||
        now.owner != asked.owner)
        return fail(Error::LiveConsentScopeChanged);
    c.live_consent = agreed && c.network == VenueNetwork::live;
    c.live_owner = currentScope(c).owner;
    c.live_subaccount = currentScope(c).subaccount;
    return {};
}

} // namespace app::crypto::crypto
