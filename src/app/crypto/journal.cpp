#include "app/crypto/journal.hpp"

#include "trading/crypto_session.hpp"

namespace app::crypto::journal {
namespace {

using base::Error;
using base::fail;
using trading::order_journal::IntentOperation;
using trading::order_journal::IntentPhase;
using trading::order_journal::LegState;

// The venue confirmed the journal's new state: it is saved, then the account is read again.
base::Result<void> settle(crypto::Controller& c) {
    TRY(crypto::persist(c));
    if (c.refresh_account) TRY(c.refresh_account());
    return {};
}

void discardProposal(crypto::Controller& c) {
    if (c.discard_proposal) c.discard_proposal();
}

bool acceptedStatus(const json::Value& status) {
    if (const auto* word = status.asString())
        return *word == "success" || *word == "waitingForFill" || *word == "waitingForTrigger";
    return json::memberOrNull(status, "resting").isObject() ||
           json::memberOrNull(status, "filled").isObject();
}

constexpr std::string_view legNames[] = {"unknown", "accepted", "rejected", "resolved"};

base::Result<void> receiveBracketSubmission(crypto::Controller& c, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
    const auto outcome = trading::crypto_session::orderOutcome(reply, intent.leg_count);
    intent.phase = static_cast<IntentPhase>(outcome.phase);
    for (std::size_t i = 0; i < trading::order_journal::legSlots; ++i) {
        intent.leg_states[i] = static_cast<LegState>(outcome.legs[i]);
        TRY(intent.leg_status[i].set(legNames[static_cast<std::size_t>(intent.leg_states[i])]));
    }
    if (intent.phase == IntentPhase::accepted) {
        discardProposal(c);
        crypto::status(c, everyLegAccepted, false);
    } else if (intent.phase == IntentPhase::rejected) {
        crypto::status(c, everyLegRejected, true);
    } else {
        crypto::status(c, partlyAccepted, true);
    }
    return settle(c);
}

} // namespace

base::Result<void> receiveSubmission(crypto::Controller& c, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
    if (intent.phase != IntentPhase::submitting) return {};
    if (intent.leg_count >= 2) return receiveBracketSubmission(c, reply);
    const bool ok = json::memberText(reply, "status") == "ok";
    const auto* statuses =
        json::memberOrNull(json::memberOrNull(json::memberOrNull(reply, "response"), "data"), "statuses")
            .asArray();
    const json::Value* first = statuses != nullptr && !statuses->empty() ? &statuses->front() : nullptr;
    bool accepted = false;
    if (!ok) {
        intent.phase = IntentPhase::rejected;
        crypto::status(c, json::memberText(reply, "response"), true);
    } else if (first != nullptr && json::memberOrNull(*first, "error").isString()) {
        intent.phase = IntentPhase::rejected;
        crypto::status(c, json::memberText(*first, "error"), true);
    } else if (intent.operation == IntentOperation::leverage ||
               (first != nullptr && acceptedStatus(*first))) {
        accepted = true;
    } else {
        intent.phase = IntentPhase::unknown;
        crypto::status(c, unknownResult, true);
    }
    if (accepted) {
        intent.phase = IntentPhase::accepted;
        if (intent.operation == IntentOperation::order) discardProposal(c);
        crypto::status(c, journal::accepted, false);
    }
    return settle(c);
}

base::Result<void> receiveOrderStatus(crypto::Controller& c, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
    if (json::memberText(reply, "status") != "order") {
        crypto::status(c, orderNotFound, true);
        return {};
    }
    const json::Value& statusObject = json::memberOrNull(reply, "order");
    const json::Value& order = json::memberOrNull(statusObject, "order");
    const bool same = !intent.cloid.empty()
                          ? json::memberText(order, "cloid") == intent.cloid.view()
                          : json::integer(json::memberOrNull(order, "oid")).value_or(0) == intent.order_id;
    if (!same) return fail(Error::ReconciliationIdentityMismatch);
    if (intent.operation == IntentOperation::cancel && json::memberText(statusObject, "status") == "open" &&
        crypto::wallNow(c) < intent.expires_ms)
        return fail(Error::WaitForRequestExpiryBeforeReconciling);
    intent.phase = IntentPhase::resolved;
    if (intent.operation == IntentOperation::order) discardProposal(c);
    TRY(settle(c));
    crypto::status(c, orderReconciled, false);
    return {};
}

base::Result<void> receiveLeverageStatus(crypto::Controller& c, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
    const json::Value action = TRY(json::parse(intent.action.view()));
    const auto requested = json::integer(json::memberOrNull(action, "leverage"));
    const auto* cross = json::memberOrNull(action, "isCross").asBool();
    const std::string_view requestedType = cross != nullptr && *cross ? "cross" : "isolated";
    const json::Value& leverage = json::memberOrNull(reply, "leverage");
    const auto value = json::integer(json::memberOrNull(leverage, "value"));
    const bool verified = value == requested && json::memberText(leverage, "type") == requestedType;
    if (verified)
        intent.phase = IntentPhase::resolved;
    else if (crypto::wallNow(c) > intent.expires_ms)
        intent.phase = IntentPhase::rejected;
    TRY(settle(c));
    if (verified)
        crypto::status(c, leverageVerified, false);
    else
        crypto::status(c, leverageDiffers, true);
    return {};
}

void install(crypto::Controller& c) {
    c.handlers[crypto::RequestKind::submission] = [&c](const crypto::Request&, const json::Value& reply) {
        return receiveSubmission(c, reply);
    };
    c.handlers[crypto::RequestKind::orderStatus] = [&c](const crypto::Request&, const json::Value& reply) {
        return receiveOrderStatus(c, reply);
    };
    c.handlers[crypto::RequestKind::leverageStatus] = [&c](const crypto::Request&, const json::Value& reply) {
        return receiveLeverageStatus(c, reply);
    };
}

} // namespace app::crypto::journal
