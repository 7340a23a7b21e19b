#include "app/crypto/journal.hpp"

#include "app/crypto/account.hpp"

#include "trading/order_reconciliation.hpp"

namespace app::crypto::journal {
namespace {

using base::Error;
using base::fail;
using trading::order_journal::IntentPhase;
namespace reconciliation = trading::order_reconciliation;

base::Result<void> settled(crypto::Controller& c, std::string_view shown) {
    TRY(crypto::persist(c));
    TRY(account::refreshAccount(c, crypto::mediaNow(c)));
    crypto::status(c, shown, false);
    return {};
}

} // namespace

base::Result<void> receiveDeriveSubmission(crypto::Controller& c, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
    if (intent.phase != IntentPhase::submitting) return {};
    if (!reconciliation::deriveAcknowledged(intent, reply)) {
        TRY(crypto::persist(c));
        return fail(Error::SubmissionUncertainReconcileBeforeRetry);
    }
    return settled(c, reconciliation::deriveAccepted);
}

base::Result<void> receiveDeriveOrderStatus(crypto::Controller& c, const json::Value& reply) {
    const auto reading = TRY(reconciliation::deriveOrderStatus(crypto::currentScope(c).intent, reply));
    return settled(c, *reading.shown);
}

} // namespace app::crypto::journal
