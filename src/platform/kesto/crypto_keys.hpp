// Trading keys, signing and nonces of the four venue scopes: one secp256k1 key per slot and role
// in the Keychain (here the Secret Service), recoverable ECDSA signatures over 32-byte digests,
// and one signing nonce per slot that only grows, drawn under a lock file that every process of
// the user shares. Key bytes live only in a kesto::Secret for the length of one call: nothing
// here caches, logs or returns them.
//
// Keychain items (service "ozz.qiv.crypto", or "ozz.qiv.crypto.<suite>"):
//   account "v1-<slot>-<role>"  value: the 32-byte secret key; attribute "address": 40 hex digits
//   account "nonce-<slot>"      value: the last nonce handed out, u64 little-endian
#pragma once

#include "platform/kesto/crypto_keys_keychain.hpp"
#include "platform/kesto/secret.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kesto::crypto_keys {

// slot = venue × 2 + network; the even slots are the testnets.
inline constexpr std::int32_t slotCount = 4;
inline constexpr std::int32_t tradingRole = 0;
// A local test wallet's key, allowed on testnet slots only.
inline constexpr std::int32_t testWalletRole = 1;

inline constexpr std::size_t digestBytes = 32;
// r (32) ‖ s (32) ‖ v (1), v = 27 + the recovery id.
inline constexpr std::size_t signatureBytes = 65;
inline constexpr std::uint8_t signatureVBase = 27;
// Uncompressed: 0x04 ‖ X ‖ Y.
inline constexpr std::size_t publicKeyBytes = 65;
inline constexpr std::size_t addressBytes = 20;
// "0x", 40 lower-case hexadecimal digits and the NUL.
inline constexpr std::size_t addressTextCapacity = 43;
inline constexpr std::size_t maxRandomBytes = 1024;

inline constexpr std::string_view serviceBase = "ozz.qiv.crypto";
inline constexpr std::string_view lockFileBase = "crypto-nonce.lock";

// The suite named by QIV_KESTO_PREFS_SUITE under the preferences' rule (set, not empty, at most
// 255 bytes), or none. A suite gets keys and files of its own.
std::optional<std::string> SuiteFrom(const char* environmentValue);
// The process's suite, read once.
const std::optional<std::string>& ProcessSuite();

std::string ServiceName(const std::optional<std::string>& suite);
// "<base>-<suite>" with a suite, else the base name. The data directory may still refuse it.
std::string DataFileName(std::string_view base, const std::optional<std::string>& suite);

// The item of a slot's key: slots 0 to 3, role 0 or 1, role 1 only on an even slot; none otherwise.
std::optional<keychain::ItemName> KeyItem(std::int32_t slot, std::int32_t role,
                                          const std::optional<std::string>& suite);
keychain::ItemName NonceItem(std::int32_t slot, const std::optional<std::string>& suite);

// The core's public-key-to-address function: 65-byte uncompressed key in, 20 bytes out.
using AddressCallback = void (*)(const std::uint8_t* publicKey, std::uint8_t* address);
// kesto_crypto_init registers it; a key can be created only while one is registered.
void SetAddressCallback(AddressCallback callback);

// Bytes from the kernel's secure generator.
bool FillRandom(std::span<std::uint8_t> out);
// Signs with libsecp256k1's recoverable ECDSA and its default (RFC 6979) nonce.
bool Sign(const Secret& key, std::span<const std::uint8_t, digestBytes> digest,
          std::span<std::uint8_t, signatureBytes> out);
bool Recover(std::span<const std::uint8_t, digestBytes> digest,
             std::span<const std::uint8_t, signatureBytes> signature,
             std::span<std::uint8_t, publicKeyBytes> publicKey);
std::string AddressText(std::span<const std::uint8_t, addressBytes> address);

} // namespace kesto::crypto_keys
