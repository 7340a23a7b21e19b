// Keccak-256 digests and the payloads that get signed: EIP-191 personal messages, EIP-712 typed
// data for the two venues' structures, and the 32-byte words, address words and hex texts that
// feed them. Pure functions; signing itself happens in the platform layer.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_protocol/uint256.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trading::crypto_protocol {

using base::Error;
using base::Result;

using Digest = std::array<std::uint8_t, 32>;
// An unsigned integer, big-endian, as in the Ethereum ABI.
using Word = std::array<std::uint8_t, 32>;

// The network of a venue scope; it picks chain names, chain ids and sources.
enum class Network : std::uint8_t { testnet = 0, live = 1 };

// Venue constants: the Derive domain's contract and the modules callers sign for.
inline constexpr std::string_view deriveMatchingContract = "0xeB8d770ec18DB98Db922E9D83260A585b9F0DeAD";
inline constexpr std::string_view deriveSessionKeyModule = "0xe330CF64ff6EbF41699aad344Cb21d78db1D2bb6";
inline constexpr std::string_view deriveTradeModule = "0xB8D20c2B7a1Ad2EE33Bc50eF10876eD3035b5e7b";
inline constexpr std::uint64_t deriveLiveChainId = 1;
inline constexpr std::uint64_t deriveTestnetChainId = 11155111;
inline constexpr std::uint64_t hyperliquidExchangeChainId = 1337;
inline constexpr std::size_t maxPersonalMessage = 256;

// Keccak-256 as Ethereum uses it (first pad byte 0x01), not SHA3-256.
Digest hash(std::span<const std::uint8_t> bytes);
Digest hash(std::string_view bytes);

// EIP-191: Keccak-256 of "\x19Ethereum Signed Message:\n", the length in decimal and the message.
// `MessageTooLarge` above 256 bytes.
Result<Digest> personalDigest(std::string_view message);

Word word(const U256& value);

// "0x" and 40 hex digits of either case, not all zero; the address in the word's last 20 bytes.
// `InvalidWalletAddress` otherwise ("0X", 41 or 43 bytes, the zero address).
Result<Word> addressWord(std::string_view address);

// "0x" and two lowercase hex digits per byte: 20 bytes give 42 characters, 32 give 66, 65 give 132.
std::string hex(std::span<const std::uint8_t> bytes);
inline std::string hex(const std::array<std::uint8_t, 20>& bytes) {
    return hex(std::span<const std::uint8_t>{bytes});
}
inline std::string hex(const std::array<std::uint8_t, 32>& bytes) {
    return hex(std::span<const std::uint8_t>{bytes});
}
inline std::string hex(const std::array<std::uint8_t, 65>& bytes) {
    return hex(std::span<const std::uint8_t>{bytes});
}

// The EIP-712 domain separator.
Digest domain(std::string_view name, std::string_view version, const U256& chainId, const Word& contract);

// Keccak-256 of 0x19 0x01, the domain separator and the structure hash.
Digest typedDataDigest(const Digest& domainSeparator, const Digest& structHash);

// The wallet's approval of a local trading agent, named "qiv", on the wallet's signing chain.
Result<Digest> approveAgentDigestOnChain(Network network, std::string_view agentAddress, std::uint64_t nonce,
                                         const U256& signingChainId);

// What the agent key signs for an exchange request: the Agent structure over the action hash.
Digest exchangeActionDigest(Network network, const Digest& connectionId);

// The Derive signed-action structure hash and its digest on the network's Matching domain.
// `InvalidWalletAddress` for a bad module, owner or signer.
Result<Digest> deriveActionHash(std::uint64_t subaccountId, std::uint64_t nonce, std::string_view module,
                                std::span<const std::uint8_t> data, std::uint64_t expiry, std::string_view owner,
                                std::string_view signer);
Result<Digest> deriveDigest(std::uint64_t subaccountId, std::uint64_t nonce, std::string_view module,
                            std::span<const std::uint8_t> data, std::uint64_t expiry, std::string_view owner,
                            std::string_view signer, Network network);
Digest deriveDomain(Network network);

} // namespace trading::crypto_protocol
