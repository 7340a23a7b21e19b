#include "app/crypto/journal.hpp"

#include "app/crypto/derive.hpp"

namespace app::crypto::journal {
namespace {

using base::Error;
using base::fail;
using trading::order_journal::IntentOperation;
using trading::order_journal::IntentPhase;

// A subaccount id: a non-negative integer or its decimal text.
std::optional<std::uint64_t> idOf(const json::Value& value) {
    if (value.isString() || value.asInteger() != nullptr || value.asNumberText() != nullptr)
        return json::integer(value);
    return std::nullopt;
}

base::Result<void> settled(crypto::Controller& c, std::string_view shown) {
    TRY(crypto::persist(c));
    if (c.refresh_account) TRY(c.refresh_account());
    crypto::status(c, shown, false);
    return {};
}

} // namespace

base::Result<void> receiveDeriveSubmission(crypto::Controller& c, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
    if (intent.phase != IntentPhase::submitting) return {};
    const json::Value& result = json::memberOrNull(reply, "result");
    const json::Value& order =
        intent.operation == IntentOperation::cancel ? result : json::memberOrNull(result, "order");
    const json::Value& id = json::memberOrNull(order, "order_id");
    const bool identified = id.isString() && !id.asString()->empty() &&
                            idOf(json::memberOrNull(order, "subaccount_id")) == intent.subaccount &&
                            intent.venue_order_id.set(*id.asString());
    if (!identified) {
        intent.phase = IntentPhase::unknown;
        TRY(crypto::persist(c));
        return fail(Error::SubmissionUncertainReconcileBeforeRetry);
    }
    intent.phase = IntentPhase::accepted;
    return settled(c, deriveAccepted);
}

base::Result<void> receiveDeriveOrderStatus(crypto::Controller& c, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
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
    return settled(c, deriveReconciled);
}

} // namespace app::crypto::journal
