#include "app/crypto/reconcile.hpp"

#include "app/crypto/derive.hpp"
#include "app/crypto/review.hpp"
#include "trading/order_reconciliation.hpp"

#include <algorithm>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;
using trading::order_journal::LegState;
using trading::order_reconciliation::Question;
using trading::order_reconciliation::StatusQuery;

base::Result<void> query(Controller& c, RequestKind requestKind, const StatusQuery& question,
                         std::string_view headers = "{}", std::uint8_t leg = 0) {
    return send(c, {.kind = requestKind,
                    .path = question.path,
                    .body = &question.body,
                    .headers = headers,
                    .serves_intent = true,
                    .leg = leg});
}

RequestKind kindOf(Question question) {
    return question == Question::leverageStatus ? RequestKind::leverageStatus : RequestKind::orderStatus;
}

base::Result<void> reconcileLegs(Controller& c) {
    const bool inFlight = std::any_of(c.pending.begin(), c.pending.end(), [&](const Request& request) {
        return request.kind == RequestKind::bracketStatus && request.generation == c.generation;
    });
    if (inFlight) return fail(Error::ReconciliationAlreadyInFlight);
    trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    const json::Value action = TRY(json::parse(intent.action.view()));
    const json::Array* orders = json::memberOrNull(action, "orders").asArray();
    if (orders == nullptr || orders->size() != intent.leg_count) return fail(Error::InvalidBracketOrder);
    const std::string owner{currentScope(c).owner.view()};
    std::uint8_t mask = 0;
    for (std::uint8_t leg = 0; leg < intent.leg_count; ++leg) {
        if (intent.leg_states[leg] == LegState::rejected) {
            mask |= static_cast<std::uint8_t>(1U << leg);
            continue;
        }
        const json::Value& cloid = json::memberOrNull((*orders)[leg], "c");
        if (!cloid.isString() || cloid.asString()->size() != trading::crypto_model::clientOrderIdLength)
            return fail(Error::InvalidClientOrderId);
        TRY(query(c, RequestKind::bracketStatus,
                  trading::order_reconciliation::legStatusQuery(*cloid.asString(), owner), "{}", leg));
    }
    intent.reconcile_mask = mask;
    return persist(c);
}

base::Result<void> reconcileHyperliquid(Controller& c) {
    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    if (intent.leg_count >= 2) return reconcileLegs(c);
    const StatusQuery question =
        TRY(trading::order_reconciliation::hyperliquidStatusQuery(intent, currentScope(c).owner.view()));
    return query(c, kindOf(question.question), question);
}

base::Result<void> reconcileDerive(Controller& c) {
    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    const std::uint64_t subaccount = TRY(derive::subaccount(c));
    if (subaccount != intent.subaccount) return fail(Error::ReviewScopeChanged);
    const std::string headers = TRY(derive::authHeaders(c));
    const StatusQuery question = trading::order_reconciliation::deriveStatusQuery(intent);
    return query(c, kindOf(question.question), question, headers);
}

} // namespace

base::Result<void> reconcile(Controller& c) {
    return c.venue == Venue::derive ? reconcileDerive(c) : reconcileHyperliquid(c);
}

} // namespace app::crypto::crypto
