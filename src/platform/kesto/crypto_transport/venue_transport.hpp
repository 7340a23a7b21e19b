// The venue REST transport: kesto_crypto_init keeps the core's three crypto callbacks and
// kesto_crypto_request sends one checked POST to a venue, answering through the venue reply
// callback on the main thread. Redirects are never followed.
#pragma once

#include "boundary/kesto.h"
#include "platform/kesto/crypto_transport/venue_request.hpp"
#include "platform/kesto/network.hpp"

namespace kesto::crypto_transport {

using namespace std::chrono_literals;

// Idle and whole-request time-outs, and the largest answer held.
inline constexpr network::Limits venueLimits{.idle = 15s, .total = 20s, .maxBody = 8 * network::mebibyte};

// The callbacks of kesto_crypto_init; each null until then.
struct Callbacks {
    KestoCryptoReceived received = nullptr;
    KestoCryptoWalletReceived walletReceived = nullptr;
    KestoCryptoAddress address = nullptr;
};
const Callbacks& RegisteredCallbacks();

// Sends a checked request; `done` runs once on the main thread unless CancelAll comes first.
void Send(const VenueRequest& request, const network::Limits& limits, network::Done done);

// Aborts every venue request in flight without answering; used when the application quits.
void CancelAll();

} // namespace kesto::crypto_transport
