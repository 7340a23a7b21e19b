#include "trading/order_reconciliation.hpp"

#include "base/utf8.hpp"
#include "trading/crypto_session.hpp"

#include <algorithm>

namespace trading::order_reconciliation {
namespace {

using base::Error;
using base::fail;
using json::object;
using order_journal::IntentOperation;
using order_journal::IntentPhase;
using order_journal::LegState;
using order_journal::OrderIntent;

// A history query looks back this far before the entry was created, in milliseconds.
constexpr std::uint64_t historyLookbackMs = 60000;
constexpr std::int64_t historyPageSize = 1000;

constexpr std::string_view notSentPrefix = "Not sent \xc2\xb7 ";

constexpr std::string_view legNames[] = {"unknown", "accepted", "rejected", "resolved"};
// A leg's venue status must fit its journal slot.
constexpr std::size_t maxLegStatus = 63;

bool acceptedStatus(const json::Value& status) {
    if (const auto* word = status.asString())
        return *word == "success" || *word == "waitingForFill" || *word == "waitingForTrigger";
    return json::memberOrNull(status, "resting").isObject() ||
           json::memberOrNull(status, "filled").isObject();
}

std::string_view stringMember(const json::Value& value, std::string_view key) {
    const auto* member = value.find(key);
    const auto* text = member != nullptr ? member->asString() : nullptr;
    return text != nullptr ? std::string_view{*text} : std::string_view{};
}

// A subaccount id: a non-negative integer or its decimal text.
std::optional<std::uint64_t> idOf(const json::Value& value) {
    if (value.isString() || value.asInteger() != nullptr || value.asNumberText() != nullptr)
        return json::integer(value);
    return std::nullopt;
}

base::Result<Reading> bracketSubmission(OrderIntent& intent, const json::Value& reply) {
    const auto outcome = crypto_session::orderOutcome(reply, intent.leg_count);
    intent.phase = static_cast<IntentPhase>(outcome.phase);
    for (std::size_t i = 0; i < order_journal::legSlots; ++i) {
        intent.leg_states[i] = static_cast<LegState>(outcome.legs[i]);
        TRY(intent.leg_status[i].set(legNames[static_cast<std::size_t>(intent.leg_states[i])]));
    }
    if (intent.phase == IntentPhase::accepted)
        return Reading{.shown = everyLegAccepted, .moved = true, .spent = true};
    if (intent.phase == IntentPhase::rejected)
        return Reading{.shown = everyLegRejected, .alarm = true, .moved = true};
    return Reading{.shown = partlyAccepted, .alarm = true, .moved = true};
}

} // namespace

base::Result<Reading> submission(OrderIntent& intent, const json::Value& reply) {
    if (intent.phase != IntentPhase::submitting) return Reading{};
    if (intent.leg_count >= 2) return bracketSubmission(intent, reply);
    const bool ok = json::memberText(reply, "status") == "ok";
    const auto* statuses =
        json::memberOrNull(json::memberOrNull(json::memberOrNull(reply, "response"), "data"), "statuses")
            .asArray();
    const json::Value* first = statuses != nullptr && !statuses->empty() ? &statuses->front() : nullptr;
    if (!ok) {
        intent.phase = IntentPhase::rejected;
        return Reading{.shown = json::memberText(reply, "response"), .alarm = true, .moved = true};
    }
    if (first != nullptr && json::memberOrNull(*first, "error").isString()) {
        intent.phase = IntentPhase::rejected;
        return Reading{.shown = json::memberText(*first, "error"), .alarm = true, .moved = true};
    }
    if (intent.operation == IntentOperation::leverage || (first != nullptr && acceptedStatus(*first))) {
        intent.phase = IntentPhase::accepted;
        return Reading{.shown = accepted, .moved = true, .spent = intent.operation == IntentOperation::order};
    }
    intent.phase = IntentPhase::unknown;
    return Reading{.shown = unknownResult, .alarm = true, .moved = true};
}

base::Result<Reading> orderStatus(OrderIntent& intent, const json::Value& reply, std::uint64_t nowMs) {
    if (json::memberText(reply, "status") != "order") return Reading{.shown = orderNotFound, .alarm = true};
    const json::Value& statusObject = json::memberOrNull(reply, "order");
    const json::Value& order = json::memberOrNull(statusObject, "order");
    const bool same = !intent.cloid.empty()
                          ? json::memberText(order, "cloid") == intent.cloid.view()
                          : json::integer(json::memberOrNull(order, "oid")).value_or(0) == intent.order_id;
    if (!same) return fail(Error::ReconciliationIdentityMismatch);
    if (intent.operation == IntentOperation::cancel && json::memberText(statusObject, "status") == "open" &&
        nowMs < intent.expires_ms)
        return fail(Error::WaitForRequestExpiryBeforeReconciling);
    intent.phase = IntentPhase::resolved;
    return Reading{
        .shown = orderReconciled, .moved = true, .spent = intent.operation == IntentOperation::order};
}

base::Result<Reading> leverageStatus(OrderIntent& intent, const json::Value& reply, std::uint64_t nowMs) {
    const json::Value action = TRY(json::parse(intent.action.view()));
    const auto requested = json::integer(json::memberOrNull(action, "leverage"));
    const auto* cross = json::memberOrNull(action, "isCross").asBool();
    const std::string_view requestedType = cross != nullptr && *cross ? "cross" : "isolated";
    const json::Value& leverage = json::memberOrNull(reply, "leverage");
    const auto value = json::integer(json::memberOrNull(leverage, "value"));
    if (value == requested && json::memberText(leverage, "type") == requestedType) {
        intent.phase = IntentPhase::resolved;
        return Reading{.shown = leverageVerified, .moved = true};
    }
    if (nowMs > intent.expires_ms) intent.phase = IntentPhase::rejected;
    return Reading{.shown = leverageDiffers, .alarm = true, .moved = true};
}

base::Result<Reading> bracketStatus(OrderIntent& intent, std::uint8_t leg, const json::Value& reply) {
    if (intent.leg_count < 2 || leg >= intent.leg_count) return fail(Error::InvalidBracketOrder);
    if (stringMember(reply, "status") != "order") return Reading{.shown = legUnidentified, .alarm = true};
    const json::Value action = TRY(json::parse(intent.action.view()));
    const auto* orders = action.find("orders");
    const auto* legs = orders != nullptr ? orders->asArray() : nullptr;
    if (legs == nullptr || legs->size() != intent.leg_count) return fail(Error::InvalidBracketOrder);
    const json::Value& sent = (*legs)[leg];

    static const json::Value none;
    const auto* statusObject = reply.find("order");
    const json::Value& statusValue = statusObject != nullptr ? *statusObject : none;
    const auto* venueOrder = statusValue.find("order");
    const json::Value& order = venueOrder != nullptr ? *venueOrder : none;
    if (stringMember(order, "cloid") != stringMember(sent, "c") ||
        stringMember(order, "coin") != intent.market.view())
        return fail(Error::ReconciliationIdentityMismatch);

    const auto* legStatus = statusValue.find("status");
    const auto* text = legStatus != nullptr ? legStatus->asString() : nullptr;
    if (text == nullptr || text->empty() || text->size() > maxLegStatus)
        return fail(Error::InvalidVenueOrderStatus);
    TRY(intent.leg_status[leg].set(*text));
    intent.leg_states[leg] = LegState::resolved;
    intent.reconcile_mask = static_cast<std::uint8_t>(intent.reconcile_mask | (1u << leg));

    const auto all = static_cast<std::uint8_t>((1u << intent.leg_count) - 1);
    if ((intent.reconcile_mask & all) != all) return Reading{.moved = true};
    intent.phase = IntentPhase::resolved;
    return Reading{.shown = everyLegIdentified, .alarm = true, .moved = true, .spent = true};
}

bool deriveAcknowledged(OrderIntent& intent, const json::Value& reply) {
    const json::Value& result = json::memberOrNull(reply, "result");
    const json::Value& order =
        intent.operation == IntentOperation::cancel ? result : json::memberOrNull(result, "order");
    const json::Value& id = json::memberOrNull(order, "order_id");
    const bool identified = id.isString() && !id.asString()->empty() &&
                            idOf(json::memberOrNull(order, "subaccount_id")) == intent.subaccount &&
                            intent.venue_order_id.set(*id.asString());
    intent.phase = identified ? IntentPhase::accepted : IntentPhase::unknown;
    return identified;
}

base::Result<Reading> deriveOrderStatus(OrderIntent& intent, const json::Value& reply) {
    const json::Value& result = json::memberOrNull(reply, "result");
    bool match = false;
    if (!intent.venue_order_id.empty()) {
        match = json::memberText(result, "order_id") == intent.venue_order_id.view() &&
                idOf(json::memberOrNull(result, "subaccount_id")) == intent.subaccount;
    } else if (const json::Array* orders = json::memberOrNull(result, "orders").asArray()) {
        for (const json::Value& order : *orders) {
            const json::Value& label = json::memberOrNull(order, "label");
            if (!label.isString() || *label.asString() != intent.cloid.view() ||
                idOf(json::memberOrNull(order, "subaccount_id")) != intent.subaccount)
                continue;
            match = intent.venue_order_id.set(json::memberText(order, "order_id")).has_value();
            break;
        }
    }
    if (!match) return fail(Error::SubmissionUncertainReconcileBeforeRetry);
    intent.phase = IntentPhase::resolved;
    return Reading{.shown = deriveReconciled, .moved = true};
}

std::string notSent(OrderIntent& intent, std::string_view reason) {
    intent.phase = IntentPhase::rejected;
    const std::string line = std::string{notSentPrefix} + std::string{reason};
    const std::size_t legs = std::clamp<std::size_t>(intent.leg_count, 1, order_journal::legSlots);
    for (std::size_t leg = 0; leg < legs; ++leg) {
        intent.leg_states[leg] = LegState::rejected;
        (void)intent.leg_status[leg].set(base::utf8::cut(line, order_journal::LegStatus::capacity));
    }
    return line;
}

base::Result<StatusQuery> hyperliquidStatusQuery(const OrderIntent& intent, std::string_view owner) {
    if (intent.operation == IntentOperation::leverage)
        return StatusQuery{
            Question::leverageStatus, "/info",
            object({{"type", "activeAssetData"}, {"user", owner}, {"coin", intent.market.view()}})};
    json::Value oid;
    if (!intent.cloid.empty())
        oid = intent.cloid.view();
    else if (intent.order_id != 0)
        oid = json::unsignedNumber(intent.order_id);
    else
        return fail(Error::NoOrderIdentityToReconcile);
    return StatusQuery{Question::orderStatus, "/info",
                       object({{"type", "orderStatus"}, {"user", owner}, {"oid", oid}})};
}

StatusQuery legStatusQuery(std::string_view cloid, std::string_view owner) {
    return {Question::orderStatus, "/info",
            object({{"type", "orderStatus"}, {"user", owner}, {"oid", cloid}})};
}

StatusQuery deriveStatusQuery(const OrderIntent& intent) {
    const json::Value id = json::unsignedNumber(intent.subaccount);
    if (!intent.venue_order_id.empty())
        return {Question::orderStatus, "/private/get_order",
                object({{"subaccount_id", id}, {"order_id", intent.venue_order_id.view()}})};
    const std::uint64_t from =
        intent.created_at < historyLookbackMs ? 0 : intent.created_at - historyLookbackMs;
    return {Question::orderStatus, "/private/get_order_history",
            object({{"subaccount_id", id},
                    {"from_timestamp", json::unsignedNumber(from)},
                    {"page", 1},
                    {"page_size", historyPageSize}})};
}

} // namespace trading::order_reconciliation
