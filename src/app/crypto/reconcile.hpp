// Reconciliation: asks the venue about the current intent's own identity (client order id, venue
// order id or Derive label) so that its replies can settle it. It never sends the request again,
// and it changes nothing but the leg mask and the pending requests.
#pragma once

#include "app/crypto/crypto.hpp"

namespace app::crypto::crypto {

// Sends the queries of the current scope's intent. `ReconciliationAlreadyInFlight`,
// `InvalidBracketOrder`, `InvalidClientOrderId`, `NoOrderIdentityToReconcile`,
// `ExplicitSubaccountRequired`, `ReviewScopeChanged`, `Offline`, `VenueRequestsBusy`.
base::Result<void> reconcile(Controller& c);

} // namespace app::crypto::crypto
