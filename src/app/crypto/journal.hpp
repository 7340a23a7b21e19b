// The replies that move the current scope's order journal: the result of a submitted intent and
// the reconciliation of an order, a cancel or a leverage change.
#pragma once

#include "app/crypto/crypto.hpp"

namespace app::crypto::journal {

inline constexpr std::string_view unknownResult = "Unknown venue result \xc2\xb7 reconcile before retrying";
inline constexpr std::string_view accepted = "Venue accepted the request \xc2\xb7 refreshing account";
inline constexpr std::string_view everyLegAccepted =
    "Venue accepted every setup leg \xc2\xb7 exits activate under parent-fill rules";
inline constexpr std::string_view everyLegRejected =
    "Venue rejected every setup leg \xc2\xb7 inspect the request before changing it";
inline constexpr std::string_view partlyAccepted =
    "Setup partly accepted or unverified \xc2\xb7 reconcile every leg; exits may be absent";
inline constexpr std::string_view orderNotFound = "Order not found yet \xc2\xb7 submission remains uncertain";
inline constexpr std::string_view orderReconciled =
    "Order reconciled with the venue \xc2\xb7 inspect open orders and fills";
inline constexpr std::string_view leverageVerified = "Leverage verified with the venue";
inline constexpr std::string_view leverageDiffers =
    "Leverage differs from the request \xc2\xb7 inspect account";
inline constexpr std::string_view deriveAccepted =
    "Derive accepted the request \xc2\xb7 inspect orders and fills";
inline constexpr std::string_view deriveReconciled = "Derive order reconciled with the venue";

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
// Installs the handlers above in the controller.
void install(crypto::Controller& c);

} // namespace app::crypto::journal
