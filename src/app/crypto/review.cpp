#include "app/crypto/review.hpp"

#include "app/crypto/markets.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_protocol/digest.hpp"

#include <array>

namespace app::crypto::crypto {
namespace {

namespace order_review = trading::order_review;

constexpr std::size_t randomBytes = 16;

} // namespace

base::Result<std::string> randomId() {
    std::array<std::uint8_t, randomBytes> bytes{};
    if (kesto_crypto_random(bytes.data(), bytes.size()) == 0)
        return base::fail(base::Error::SecureRandomUnavailable);
    return trading::crypto_protocol::hex(std::span<const std::uint8_t>{bytes});
}

order_review::Clock reviewClock(const Controller& c) { return {.media = mediaNow(c), .wall_ms = wallNow(c)}; }

order_review::Snapshot reviewSnapshot(const Controller& c) {
    const trading::order_journal::VenueScope& scope = currentScope(c);
    return {.book = c.book,
            .ticket = c.ticket,
            .network = c.network,
            .venue = c.venue,
            .journal_held = c.journal_hold.has_value(),
            .live_unlocked = liveUnlocked(c),
            .owner = scope.owner.view(),
            .agent = c.agent.view(),
            .agent_verified = c.agent_verified,
            .account_refreshed = c.portfolio.last_refresh,
            .phase = scope.intent.phase,
            .selected = c.selected_market ? std::optional{c.selected_market->view()} : std::nullopt,
            .markets = c.market_data.markets,
            .selected_index = c.market_data.selected,
            .proposal = activeProposal(c),
            .proposal_leverage_verified = proposalLeverageMatches(c),
            .open_orders = c.portfolio.open_orders ? &*c.portfolio.open_orders : nullptr,
            .subaccount = scope.subaccount.view()};
}

bool freshBook(const Controller& c) { return order_review::freshBook(c.book, reviewClock(c)); }

std::optional<trading::execution_preview::ExecutionPreview> executionPreview(const Controller& c) {
    namespace preview = trading::execution_preview;
    const auto* market = markets::selectedMarket(c);
    const auto network = c.network == VenueNetwork::live ? trading::crypto_protocol::Network::live
                                                         : trading::crypto_protocol::Network::testnet;
    const auto venue =
        c.venue == Venue::derive ? preview::PreviewVenue::derive : preview::PreviewVenue::hyperliquid;
    // Derive matches within the band its live ticker for the market states.
    std::optional<preview::TickerBand> band;
    if (c.venue == Venue::derive && market != nullptr) {
        for (const auto& slot : c.stream.tickers.slots) {
            if (slot.name.view() != market->name.view()) continue;
            band = preview::TickerBand{.minimum = slot.quote.minimumPrice.view(),
                                       .maximum = slot.quote.maximumPrice.view(),
                                       .venueMs = slot.quote.venueTime,
                                       .receivedAt = slot.quote.receivedAt};
            break;
        }
    }
    return preview::estimate(
        {.market = market,
         .ticket = c.ticket,
         .book = &c.book,
         .depth = {.network = network,
                   .venue = venue,
                   .market = market != nullptr ? market->name.view() : std::string_view{},
                   .venueMs = c.book.venueTime,
                   .receivedAt = c.book.receivedAt},
         .ticker = band,
         .network = network,
         .venue = venue,
         .connected = c.stream.connected,
         .offline = c.offline,
         .now = mediaNow(c),
         .nowMs = wallNow(c)});
}

base::Result<void> prepare(Controller& c, const order_review::Draft& draft) {
    TRY(order_review::readiness(reviewSnapshot(c), reviewClock(c)));
    const std::string id = TRY(randomId());
    const std::uint64_t nonce = kesto_crypto_nonce(static_cast<std::int32_t>(scopeIndex(c)), wallNow(c));
    if (nonce == 0) return base::fail(keychainFailure(c, base::Error::CannotPersistSigningNonce));
    // The nonce is spent either way; the checks run again because the Keychain call may have
    // taken long enough for the account to go stale.
    const trading::order_journal::OrderIntent intent =
        TRY(order_review::intent(reviewSnapshot(c), draft, {.id = id, .nonce = nonce}, reviewClock(c)));

    // The whole intent is stored in one write: a review that did not reach the disk is dropped,
    // never left half-built where it could be submitted.
    trading::order_journal::OrderIntent& stored = currentScope(c).intent;
    const trading::order_journal::OrderIntent previous = stored;
    stored = intent;
    if (auto persisted = persist(c); !persisted) {
        stored = previous;
        return persisted;
    }
    ++c.revision;
    status(c, order_review::reviewReady, false);
    return {};
}

base::Result<void> review(Controller& c) {
    if (c.venue == Venue::derive) {
        const order_review::DeriveOrder order =
            TRY(order_review::deriveOrder(reviewSnapshot(c), reviewClock(c)));
        const std::string label = TRY(randomId());
        return prepare(c, order_review::deriveOrderDraft(c.ticket, order, label));
    }
    TRY(order_review::hyperliquidOrderReady(reviewSnapshot(c), reviewClock(c)));
    const std::string cloid = TRY(randomId());
    return prepare(c, TRY(order_review::hyperliquidOrder(reviewSnapshot(c), cloid, reviewClock(c))));
}

base::Result<void> reviewLeverage(Controller& c, std::uint8_t leverage, bool cross) {
    return prepare(c, TRY(order_review::leverage(reviewSnapshot(c), leverage, cross)));
}

base::Result<bool> storeCancelReview(Controller& c, std::uint64_t orderId) {
    const order_review::CancelTarget target =
        TRY(order_review::hyperliquidCancelTarget(reviewSnapshot(c), orderId, reviewClock(c)));
    const bool changed = TRY(selectCancelMarket(c, target.market));
    TRY(prepare(c, TRY(order_review::hyperliquidCancel(reviewSnapshot(c), orderId, target))));
    return changed;
}

base::Result<bool> storeDeriveCancelReview(Controller& c, std::string_view orderId) {
    const order_review::CancelTarget target =
        TRY(order_review::deriveCancelTarget(reviewSnapshot(c), orderId));
    const bool changed = TRY(selectCancelMarket(c, target.market));
    TRY(prepare(c, TRY(order_review::deriveCancel(reviewSnapshot(c), orderId, target))));
    return changed;
}

void loadCancelMarket(Controller& c, bool changed) {
    if (!changed || c.offline) return;
    if (auto loaded = markets::loadSelectedMarket(c); !loaded) {
        if (c.notice != nullptr) c.notice->show(loaded.error());
    }
}

base::Result<bool> selectCancelMarket(Controller& c, std::string_view name) {
    const std::optional<std::size_t> index = TRY(order_review::cancelMarket(reviewSnapshot(c), name));
    if (!index) return false;
    markets::selectMarketState(c, *index);
    return true;
}

std::optional<std::string_view> cancelTarget(const Controller& c, std::uint64_t pane, std::uint64_t row) {
    const auto found = c.cancel_targets.find({.pane = pane, .row = row});
    if (found == c.cancel_targets.end()) return std::nullopt;
    return found->second.view();
}

void pruneCancelTargets(Controller& c, const std::function<bool(std::uint64_t pane)>& paneExists) {
    std::erase_if(c.cancel_targets,
                  [&](const auto& entry) { return entry.first.pane != 0 && !paneExists(entry.first.pane); });
}

void ticketChanged(Controller& c) {
    auto& intent = currentScope(c).intent;
    if (intent.phase != IntentPhase::reviewed) return;
    intent.phase = IntentPhase::empty;
    ++c.revision;
}

} // namespace app::crypto::crypto
