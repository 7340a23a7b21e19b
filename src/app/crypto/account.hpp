// The current scope's venue account: the refresh that asks for it, its timers, and the receivers
// that store its margin account, spot balances, open orders and fills.
#pragma once

#include "app/crypto/crypto.hpp"

namespace app::crypto::account {

inline constexpr std::size_t maxFills = 256;
inline constexpr double cadenceSeconds = 15;
inline constexpr double verifyingCadenceSeconds = 2;
inline constexpr double soonSeconds = 1;
// Fills stamped further ahead of the wall clock are not believed.
inline constexpr std::uint64_t fillClockSlackMs = 1000;

// Asks the venue for the whole account of the current owner (Hyperliquid). Nothing without an
// owner; `Offline`, `VenueRequestsBusy`.
base::Result<void> refreshAccount(crypto::Controller& c, double now);
// The refresh timers of the one-second tick; `now` in monotonic seconds.
void tick(crypto::Controller& c, double now);
// Whether a market name belongs to the selected market's perp dex (every named market on Derive); an
// empty name never does.
bool executionContract(const crypto::Controller& c, std::string_view name);
// Removes "signature" and "auth_signature" members at every depth.
void redact(json::Value& value);
// Stores a copy without signatures; the slot is replaced only once the copy is complete.
void setJson(std::optional<json::Value>& slot, const json::Value& value);
base::Result<void> receiveAccount(crypto::Controller& c, const json::Value& reply, double now);
base::Result<void> receiveSpotAccount(crypto::Controller& c, const json::Value& reply, double now);
base::Result<void> receiveOrdersSnapshot(crypto::Controller& c, const json::Value& reply);
base::Result<void> receiveFillsSnapshot(crypto::Controller& c, const json::Value& reply);
// Forgets the streamed events and the newest-applied marks, stamped with the current scope.
void resetAccountEvents(crypto::Controller& c);
// Empties the stored account, open-orders and fills documents and the streamed account events.
void resetAccount(crypto::Controller& c);

} // namespace app::crypto::account
