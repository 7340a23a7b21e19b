// Connecting an outside wallet: the approval request the wallet page shows and has signed (an
// agent approval on Hyperliquid, a session-key registration on Derive), handed with the page to
// the wallet bridge, and the 300-second approval it arms.
#pragma once

#include "app/crypto/crypto.hpp"

#include <string>
#include <string_view>

namespace app::crypto::crypto {

inline constexpr std::string_view scanHyperliquid =
    "Scan the QR with your phone wallet and approve the trading key";
inline constexpr std::string_view scanDerive =
    "Scan the QR and approve the scoped Derive session in your wallet";
// How long the wallet page may take, in seconds.
inline constexpr double approvalWindowSeconds = 300.0;
inline constexpr std::uint64_t signatureWindowSeconds = 300;
inline constexpr std::uint64_t sessionKeySeconds = 3600;

// Builds the approval request for the current venue and network and shows it in the wallet
// window. `Offline`, `ReconcilePendingOrderBeforeConnecting`, `ExplicitSubaccountRequired`,
// `KeychainUnavailable`, `InvalidWalletAddress`, `CannotPersistSigningNonce`,
// `WalletWindowUnavailable`.
base::Result<void> connect(Controller& c);
// Hands a request to the wallet bridge with the embedded page and script, under the current
// ScopeGeneration. `WalletWindowUnavailable` clears the armed approval.
base::Result<void> showWallet(Controller& c, std::string_view request);

// The request texts, for the current scope and the armed approval.
std::string hyperliquidRequest(const Controller& c);
base::Result<std::string> deriveRequest(const Controller& c);

} // namespace app::crypto::crypto
