// The Derive session: the signed authentication headers of private calls, the subaccount id,
// the wallet signature check, and the replies to the account and session calls.
#pragma once

#include "app/crypto/crypto.hpp"

#include <array>

namespace app::crypto::derive {

inline constexpr std::string_view sessionRegistered =
    "Derive session registered \xc2\xb7 verifying scopes and account";
// A session key must stay valid at least this long to count, in seconds.
inline constexpr std::uint64_t sessionMarginSeconds = 300;

// The JSON-RPC id of the venue stream's login request; its reply carries it back.
inline constexpr std::int64_t loginRequestId = 90;

// The wall clock in Unix milliseconds and the scope key's signature of its decimal text as a
// personal message: "0x" and 130 lowercase hexadecimal digits, r ‖ s ‖ v.
struct SignedTime {
    std::uint64_t milliseconds = 0;
    std::string signature;
};
// Signs with the session key, or the test wallet itself for a local test wallet.
// `WalletApprovalRequired` without an owner or key, `KeychainSigningFailed`.
base::Result<SignedTime> signNow(const crypto::Controller& c);

// {"X-DeriveWallet":owner,"X-DeriveTimestamp":ms,"X-DeriveSignature":0x…} signed now by the
// scope's key. `WalletApprovalRequired`, `KeychainSigningFailed`.
base::Result<std::string> authHeaders(const crypto::Controller& c);
// The venue stream's login, signed now as the headers are:
// {"id":90,"method":"public/login","params":{"wallet":owner,"timestamp":ms,"signature":0x…}}.
// The stream's owner sends it once per stream after the session check has verified the key.
base::Result<std::string> loginMessage(const crypto::Controller& c);
// The headers object from its three texts.
std::string writeHeaders(std::string_view wallet, std::string_view timestamp, std::string_view signature);
// The current scope's subaccount id; `ExplicitSubaccountRequired` when unreadable or 0.
base::Result<std::uint64_t> subaccount(const crypto::Controller& c);
// Checks that a "0x" + 130-digit signature of the digest came from the address.
// `InvalidWalletSignature`, `InvalidCharacter`.
base::Result<std::array<std::uint8_t, 65>>
recover(std::string_view signature, const std::array<std::uint8_t, 32>& digest, std::string_view address);
// The Derive replies, read before the kind's Hyperliquid reader: true when it handled the reply.
base::Result<bool> response(crypto::Controller& c, const crypto::Request& request, const json::Value& reply);

} // namespace app::crypto::derive
