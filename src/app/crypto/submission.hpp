// Order submission: the reviewed intent is checked once more against what was shown, signed with
// the scope's Keychain key, journalled as submitting before any byte leaves, and sent exactly once.
// After that only the venue's replies and reconciliation move it on.
#pragma once

#include "app/crypto/crypto.hpp"

#include <string_view>

namespace app::crypto::crypto {

// Who asked: an agent may submit only on the test network and never a staged proposal.
enum class Origin : std::uint8_t { user, agent };

inline constexpr std::string_view submittingOnce =
    "Submitting once \xc2\xb7 waiting for venue acknowledgement";
inline constexpr std::string_view submittingDerive =
    "Submitting Derive request once \xc2\xb7 waiting for acknowledgement";
// Derive signatures stay valid this long after the review, in seconds.
inline constexpr std::uint64_t deriveSignatureSeconds = 300;

// Whether the reviewed intent may be sent as the review `reviewId`; changes nothing.
base::Result<void> checkSubmission(const Controller& c, std::string_view reviewId);

// Signs, journals and sends the reviewed intent whose id is `reviewId`.
base::Result<void> submit(Controller& c, std::string_view reviewId, Origin origin);

// The Confirm button: submits the review that the pressed card showed. A card that showed none,
// or another review than the one now held, gives `StaleReview`.
base::Result<void> submitReview(Controller& c, std::string_view shownReviewId, Origin origin);

// The scope a live-trading consent prompt was asked for.
struct ConsentScope {
    Venue venue = Venue::hyperliquid;
    VenueNetwork network = VenueNetwork::testnet;
    std::uint64_t generation = 0;
    Address owner;
};
ConsentScope consentScope(const Controller& c);

// Takes the prompt's answer: live trading unlocks only when the user agreed and the scope is
// still the one asked about (the prompt runs the event loop). `LiveConsentScopeChanged`.
base::Result<void> applyLiveConsent(Controller& c, const ConsentScope& asked, bool agreed, Origin origin);

} // namespace app::crypto::crypto
