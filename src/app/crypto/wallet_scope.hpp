// The small wallet operations of a scope: watching an address, forgetting the wallet locally and
// creating a local test wallet that owns and signs for the Hyperliquid test scope.
#pragma once

#include "app/crypto/crypto.hpp"
#include "app/crypto/submission.hpp"

#include <string_view>

namespace app::crypto::crypto {

inline constexpr std::string_view watching = "Watching wallet \xc2\xb7 connect to authorize trading";
inline constexpr std::string_view disconnected =
    "Wallet disconnected locally. Revoke its agent in the venue wallet settings.";
inline constexpr std::string_view testWalletCreated =
    "Local test wallet created in Keychain \xc2\xb7 fund on the testnet faucet";
inline constexpr std::string_view newJournalStarted = "Started a new order journal; the old one is kept as ";

// Makes a read-only owner of the scope. `InvalidWalletAddress`,
// `ReconcilePendingOrderBeforeChangingWallet`.
base::Result<void> watch(Controller& c, std::string_view address);
// Forgets the scope's wallet; the agent key stays in the Keychain and at the venue.
// `ReconcilePendingOrderBeforeDisconnecting`.
base::Result<void> disconnect(Controller& c);
// A Keychain key that owns and trades the Hyperliquid test scope. `TestnetOnly`,
// `DisconnectWalletFirst`, `KeychainUnavailable`, `InvalidWalletAddress`.
base::Result<void> createTestWallet(Controller& c);
// A person's choice, in the Wallets section, to keep the unreadable journal aside and start a new
// one from empty scopes. `NewJournalRequiresUser` for an agent; nothing changes when the file
// cannot be moved (`FileRename`).
base::Result<void> startNewJournal(Controller& c, Origin origin);

} // namespace app::crypto::crypto
