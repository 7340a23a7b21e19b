#include "app/crypto/wallet_scope.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/venue_stream.hpp"

#include "boundary/kesto.h"

#include <algorithm>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;

constexpr std::int32_t localWalletRole = 1;
constexpr std::size_t addressLength = 42;

bool pending(const Controller& c) {
    const IntentPhase phase = currentScope(c).intent.phase;
    return phase == IntentPhase::submitting || phase == IntentPhase::unknown;
}

} // namespace

base::Result<void> watch(Controller& c, std::string_view address) {
    TRY(journalUsable(c));
    if (address.size() != addressLength || !address.starts_with("0x") ||
        !trading::order_journal::walletAddress(address))
        return fail(Error::InvalidWalletAddress);
    if (pending(c)) return fail(Error::ReconcilePendingOrderBeforeChangingWallet);
    std::string lower{address};
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'F' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    trading::order_journal::VenueScope& scope = currentScope(c);
    TRY(scope.owner.set(lower));
    scope.intent = {};
    scope.local = false;
    TRY(changedScope(c));
    status(c, watching, false);
    return {};
}

base::Result<void> disconnect(Controller& c) {
    TRY(journalUsable(c));
    if (pending(c)) return fail(Error::ReconcilePendingOrderBeforeDisconnecting);
    currentScope(c) = {};
    c.live_consent = false;
    TRY(changedScope(c));
    status(c, disconnected, false);
    return {};
}

base::Result<void> createTestWallet(Controller& c) {
    TRY(journalUsable(c));
    if (c.venue != Venue::hyperliquid || c.network != VenueNetwork::testnet) return fail(Error::TestnetOnly);
    trading::order_journal::VenueScope& scope = currentScope(c);
    if (!scope.owner.empty()) return fail(Error::DisconnectWalletFirst);
    auto made = key(c, localWalletRole, true);
    if (!made) return fail(keychainFailure(c, made.error()));
    const Address address = *made;
    scope.owner = address;
    scope.local = true;
    c.owner = address;
    c.watch_address = c.owner;
    c.agent = address;
    c.agent_verified = true;
    ++c.revision;
    ++c.owner_epoch;
    TRY(persist(c));
    account::resetAccount(c);
    venue_stream::closeStream(c);
    TRY(account::refreshAccount(c, crypto::mediaNow(c)));
    if (!c.offline && c.selected_market) venue_stream::openStream(c, mediaNow(c));
    status(c, testWalletCreated, false);
    return {};
}

base::Result<void> startNewJournal(Controller& c, Origin origin) {
    if (origin == Origin::agent) return fail(Error::NewJournalRequiresUser);
    if (!c.journal_hold) return {};
    char kept[4096];
    if (kesto_crypto_state_set_aside(kept, sizeof kept) == 0) return fail(Error::FileRename);
    c.journal_hold.reset();
    c.saved = {};
    ++c.revision;
    TRY(changedScope(c));
    status(c, std::string{newJournalStarted} + kept, false);
    return {};
}

} // namespace app::crypto::crypto
