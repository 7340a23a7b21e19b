// The wallet page's answer: the owner's approval of the application's trading agent, checked
// against the pending approval and the signature, then sent to the venue; and the venue's
// replies to the approval and to the agent list that verifies it.
#pragma once

#include "app/crypto/crypto.hpp"

#include <array>

namespace app::crypto::wallet {

inline constexpr std::string_view agentName = "qiv";
inline constexpr std::string_view approved = "Wallet approved \xc2\xb7 verifying trading agent";
inline constexpr std::string_view verifiedTestnet = "Wallet agent verified with Hyperliquid \xc2\xb7 Testnet";
inline constexpr std::string_view verifiedLive =
    "Wallet agent verified with Hyperliquid \xc2\xb7 Live remains separately gated";

// Handles one wallet reply; every failure clears the pending approval and ends in the status line.
void walletReceived(crypto::Controller& c, std::uint64_t generation, std::string_view reply);
// The checks and steps of a wallet reply, failing with the first error.
base::Result<void> acceptWalletReply(crypto::Controller& c, std::uint64_t generation, std::string_view text);
// The Derive steps after the common checks: the registration and timestamp signatures of the
// lower-case `address`, the owner, then the session-key registration.
base::Result<void> acceptDeriveReply(crypto::Controller& c, const json::Value& reply,
                                     std::string_view address);
// {"r": "0x" + 64 digits, "s": the same, "v": the last byte}.
json::Value signatureObject(const std::array<std::uint8_t, 65>& signature);
// Whether an agent list holds the agent, letters compared without case, still valid at `nowMs`.
bool hasAgent(const json::Value& reply, std::string_view agent, std::uint64_t nowMs);
// Kind 12: the venue's answer to the approval.
base::Result<void> receiveApproval(crypto::Controller& c, const json::Value& reply);
// Kind 11 on Hyperliquid: the agent list.
base::Result<void> receiveAgents(crypto::Controller& c, const json::Value& reply);

} // namespace app::crypto::wallet
