#include "app/crypto/reconcile.hpp"

#include "app/crypto/derive.hpp"
#include "app/crypto/review.hpp"

#include <algorithm>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;
using trading::order_journal::IntentOperation;
using trading::order_journal::LegState;

// A history query looks back this far before the review, in milliseconds.
constexpr std::uint64_t historyLookbackMs = 60000;
constexpr std::int64_t historyPageSize = 1000;

json::Value object(std::initializer_list<std::pair<std::string_view, json::Value>> members) {
    json::Object out;
    for (const auto& [key, value] : members) out.add(std::string{key}, value);
    return out;
}

base::Result<void> query(Controller& c, RequestKind requestKind, std::string_view path,
                         const json::Value& body, std::string_view headers = "{}", std::uint8_t leg = 0) {
    return send(c, {.kind = requestKind,
                    .path = path,
                    .body = &body,
                    .headers = headers,
                    .serves_intent = true,
                    .leg = leg});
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
        if (!cloid.isString() || cloid.asString()->size() != reviewIdLength)
            return fail(Error::InvalidClientOrderId);
        TRY(query(c, RequestKind::bracketStatus, "/info",
                  object({{"type", "orderStatus"}, {"user", owner}, {"oid", *cloid.asString()}}), "{}", leg));
    }
    intent.reconcile_mask = mask;
    return persist(c);
}

base::Result<void> reconcileHyperliquid(Controller& c) {
    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    if (intent.leg_count >= 2) return reconcileLegs(c);
    const std::string owner{currentScope(c).owner.view()};
    if (intent.operation == IntentOperation::leverage)
        return query(c, RequestKind::leverageStatus, "/info",
                     object({{"type", "activeAssetData"}, {"user", owner}, {"coin", intent.market.view()}}));
    json::Value oid;
    if (!intent.cloid.empty())
        oid = intent.cloid.view();
    else if (intent.order_id != 0)
        oid = json::NumberText{std::to_string(intent.order_id)};
    else
        return fail(Error::NoOrderIdentityToReconcile);
    return query(c, RequestKind::orderStatus, "/info",
                 object({{"type", "orderStatus"}, {"user", owner}, {"oid", oid}}));
}

base::Result<void> reconcileDerive(Controller& c) {
    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    const std::uint64_t subaccount = TRY(derive::subaccount(c));
    if (subaccount != intent.subaccount) return fail(Error::ReviewScopeChanged);
    const json::Value id{json::NumberText{std::to_string(subaccount)}};
    const std::string headers = TRY(derive::authHeaders(c));
    if (!intent.venue_order_id.empty())
        return query(c, RequestKind::orderStatus, "/private/get_order",
                     object({{"subaccount_id", id}, {"order_id", intent.venue_order_id.view()}}), headers);
    const std::uint64_t from =
        intent.created_at < historyLookbackMs ? 0 : intent.created_at - historyLookbackMs;
    return query(c, RequestKind::orderStatus, "/private/get_order_history",
                 object({{"subaccount_id", id},
                         {"from_timestamp", json::NumberText{std::to_string(from)}},
                         {"page", 1},
                         {"page_size", historyPageSize}}),
                 headers);
}

} // namespace

base::Result<void> reconcile(Controller& c) {
    return c.venue == Venue::derive ? reconcileDerive(c) : reconcileHyperliquid(c);
}

} // namespace app::crypto::crypto
