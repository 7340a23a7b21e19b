#include "app/crypto/journal.hpp"

#include "app/crypto/account.hpp"

#include "trading/order_reconciliation.hpp"

namespace app::crypto::journal {
namespace {

namespace reconciliation = trading::order_reconciliation;

// The venue confirmed the journal's new state: it is saved, then the account is read again.
base::Result<void> settle(crypto::Controller& c) {
    TRY(crypto::persist(c));
    TRY(account::refreshAccount(c, crypto::mediaNow(c)));
    return {};
}

void discardSpent(crypto::Controller& c, const reconciliation::Reading& reading) {
    if (reading.spent) c.proposal.reset();
}

void show(crypto::Controller& c, const reconciliation::Reading& reading) {
    if (reading.shown) crypto::status(c, *reading.shown, reading.alarm);
}

} // namespace

base::Result<void> receiveSubmission(crypto::Controller& c, const json::Value& reply) {
    const auto reading = TRY(reconciliation::submission(crypto::currentScope(c).intent, reply));
    if (!reading.moved) return {};
    discardSpent(c, reading);
    show(c, reading);
    return settle(c);
}

base::Result<void> receiveOrderStatus(crypto::Controller& c, const json::Value& reply) {
    const auto reading =
        TRY(reconciliation::orderStatus(crypto::currentScope(c).intent, reply, crypto::wallNow(c)));
    discardSpent(c, reading);
    if (reading.moved) TRY(settle(c));
    show(c, reading);
    return {};
}

base::Result<void> receiveLeverageStatus(crypto::Controller& c, const json::Value& reply) {
    const auto reading =
        TRY(reconciliation::leverageStatus(crypto::currentScope(c).intent, reply, crypto::wallNow(c)));
    TRY(settle(c));
    show(c, reading);
    return {};
}

} // namespace app::crypto::journal
