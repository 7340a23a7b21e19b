// Order review: the ticket (or the staged proposal), a leverage change or the cancellation of one
// open order becomes the scope's reviewed intent, its request body built, stamped with fresh ids
// and a signing nonce, and persisted before anything else happens. Nothing is signed before this.
#pragma once

#include "app/crypto/crypto.hpp"
#include "app/crypto/proposal.hpp"
#include "trading/execution_preview.hpp"
#include "trading/order_review.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace app::crypto::crypto {

// "0x" and 32 lowercase hex digits of 16 secure random bytes. `SecureRandomUnavailable`.
base::Result<std::string> randomId();

// The book rule every Hyperliquid order and every Derive market order needs.
bool freshBook(const Controller& c);

// What the ticket's order would fill now against the held book; none without a selected market.
// Disconnected while the venue stream is not.
std::optional<trading::execution_preview::ExecutionPreview> executionPreview(const Controller& c);

// What a review reads of the controller now, and the clocks it reads them by. Filled again after
// every call that may run the event loop or change the controller (the Keychain, a market
// selection).
trading::order_review::Snapshot reviewSnapshot(const Controller& c);
trading::order_review::Clock reviewClock(const Controller& c);

// The shared last step: checks, ids, nonce, and the complete intent persisted once. A persist
// failure drops the new intent and keeps the one before it. Showing the stored review is the
// caller's (`shown`).
base::Result<void> prepare(Controller& c, const trading::order_review::Draft& draft);

// Reviews the ticket, or the active staged proposal, of the selected market.
base::Result<void> review(Controller& c);
// Reviews a Hyperliquid leverage change of the selected market.
base::Result<void> reviewLeverage(Controller& c, std::uint8_t leverage, bool cross);
// Stores the review of the Hyperliquid cancellation of one open order, the order's market
// selected first; true when that changed the selected market, which loads once the review is
// shown (loadCancelMarket).
base::Result<bool> storeCancelReview(Controller& c, std::uint64_t orderId);
// The same for the Derive cancellation of one open order.
base::Result<bool> storeDeriveCancelReview(Controller& c, std::string_view orderId);
// Loads the market a cancel review selected, when it changed and the controller is online; a
// failure goes to the status notice and leaves the review stored.
void loadCancelMarket(Controller& c, bool changed);

// Makes a cancelled order's market the selected one; true when it changed.
// `ReconcilePendingOrderBeforeRetry`, `UnknownVenueMarket`.
base::Result<bool> selectCancelMarket(Controller& c, std::string_view name);
// The order id stored for a cancel button of a pane (0 = none).
std::optional<std::string_view> cancelTarget(const Controller& c, std::uint64_t pane, std::uint64_t row);
// Forgets the cancel buttons of panes that are gone.
void pruneCancelTargets(Controller& c, const std::function<bool(std::uint64_t pane)>& paneExists);

// A ticket field changed: a review waiting for confirmation no longer shows what would be sent.
void ticketChanged(Controller& c);

} // namespace app::crypto::crypto
