// The status of each leg of a bracket order (an entry with its exits, sent as one grouped
// action), answered one "orderStatus" query per leg.
#pragma once

#include "app/crypto/crypto.hpp"

namespace app::crypto::bracket {

// Records the venue's status of one leg of the current intent and resolves the intent once every
// leg is identified. Every error leaves the intent as it was: `InvalidBracketOrder`,
// `ReconciliationIdentityMismatch`, `InvalidVenueOrderStatus`, or an error reading the action.
base::Result<void> receiveBracketStatus(crypto::Controller& c, std::uint8_t leg, const json::Value& reply);

// The bracketStatus reply handler: the status, then the journal is saved and the account refreshed.
base::Result<void> handleBracketReply(crypto::Controller& c, const crypto::Request& request,
                                      const json::Value& reply);

} // namespace app::crypto::bracket
