// The replies that move the current scope's order journal: the result of a submitted intent and
// the reconciliation of an order, a cancel or a leverage change. What an answer means is read
// below the application; here it is shown, saved and followed by a fresh account.
#pragma once

#include "app/crypto/crypto.hpp"

namespace app::crypto::journal {

// Kind 13: the "/exchange" reply to a submitted intent; ignored unless the intent is submitting.
base::Result<void> receiveSubmission(crypto::Controller& c, const json::Value& reply);
// Kind 14: "orderStatus" for the intent's order. `ReconciliationIdentityMismatch`,
// `WaitForRequestExpiryBeforeReconciling`.
base::Result<void> receiveOrderStatus(crypto::Controller& c, const json::Value& reply);
// Kind 15: "activeAssetData" for a leverage intent.
base::Result<void> receiveLeverageStatus(crypto::Controller& c, const json::Value& reply);
// Kind 13 on Derive without an "error": the venue's acknowledgement, identified by its order id
// and the intent's subaccount; anything else leaves the intent unknown.
// `SubmissionUncertainReconcileBeforeRetry`.
base::Result<void> receiveDeriveSubmission(crypto::Controller& c, const json::Value& reply);
// Kind 14 on Derive: the order by its venue id, or the reviewed label in the order history.
// `SubmissionUncertainReconcileBeforeRetry` when neither names it.
base::Result<void> receiveDeriveOrderStatus(crypto::Controller& c, const json::Value& reply);

} // namespace app::crypto::journal
