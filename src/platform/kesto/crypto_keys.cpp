#include "platform/kesto/crypto_keys.hpp"

#include "base/files.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/preferences.hpp"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesto::crypto_keys {

using base::Error;
using base::fail;
using base::Result;

namespace {

constexpr std::size_t nonceBytes = 8;
constexpr std::size_t compactSignatureBytes = 64;
// A generator that keeps producing invalid secret keys (probability 2^-128 each) is broken.
constexpr int maxKeyDraws = 16;

AddressCallback addressCallback = nullptr;

// One context for the process, blinded with fresh random bytes when they can be had.
const secp256k1_context* Context() {
    static secp256k1_context* const context = [] {
        secp256k1_context* made = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        // Without random bytes the context still signs, only without blinding.
        Secret seed;
        const bool blinded = FillRandom(seed.bytes()) && secp256k1_context_randomize(made, seed.data()) == 1;
        (void)blinded;
        return made;
    }();
    return context;
}

char hexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += hexDigit(byte >> 4);
        text += hexDigit(byte);
    }
    return text;
}

// Serialises every nonce of the user's processes, and the creation of keys: two copies of the
// program must not both add a first key for one slot.
class NonceLock {
public:
    static Result<NonceLock> take() {
        const char* path = kesto_data_path(DataFileName(lockFileBase, ProcessSuite()).c_str());
        if (path == nullptr) {
            keychain::SetReason("The data directory is unavailable for the nonce lock");
            return fail(Error::DataDirectoryUnavailable);
        }
        base::files::Fd fd{::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600)};
        struct stat info{};
        if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            keychain::SetReason("The nonce lock file is not a file of this user");
            return fail(Error::NotRegularFile);
        }
        // Waits for as long as another process holds it; each holder does one read and one write.
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                keychain::SetReason("The nonce lock file cannot be locked");
                return fail(Error::IoFailure);
            }
        }
        return NonceLock{std::move(fd)};
    }

private:
    explicit NonceLock(base::files::Fd fd) : fd_(std::move(fd)) {}
    base::files::Fd fd_; // closing it releases the lock
};

Result<std::string> StoredAddress(const keychain::Item& item) {
    const std::optional<std::string> attribute = item.address();
    const bool wellFormed = attribute && attribute->size() == addressBytes * 2 &&
                            std::ranges::all_of(*attribute, [](char c) { return hexValue(c) >= 0; });
    if (!wellFormed) {
        keychain::SetReason("The trading key's address in the Keychain is malformed");
        return fail(Error::InvalidWalletAddress);
    }
    std::array<std::uint8_t, addressBytes> address{};
    for (std::size_t i = 0; i < addressBytes; ++i) {
        address[i] =
            static_cast<std::uint8_t>(hexValue((*attribute)[2 * i]) << 4 | hexValue((*attribute)[2 * i + 1]));
    }
    return AddressText(address);
}

// Draws a secret key and derives its uncompressed public key.
Result<void> NewKey(Secret& key, std::span<std::uint8_t, publicKeyBytes> publicKey) {
    const secp256k1_context* context = Context();
    for (int draw = 0;; ++draw) {
        if (draw == maxKeyDraws || !FillRandom(key.bytes())) {
            keychain::SetReason("Secure random bytes are unavailable");
            return fail(Error::IoFailure);
        }
        if (secp256k1_ec_seckey_verify(context, key.data()) == 1) break;
    }
    secp256k1_pubkey point;
    std::size_t length = publicKeyBytes;
    if (secp256k1_ec_pubkey_create(context, &point, key.data()) != 1 ||
        secp256k1_ec_pubkey_serialize(context, publicKey.data(), &length, &point,
                                      SECP256K1_EC_UNCOMPRESSED) != 1 ||
        length != publicKeyBytes) {
        key.wipe();
        keychain::SetReason("The new key could not be derived");
        return fail(Error::InvalidRecord);
    }
    return {};
}

std::string KeyLabel(std::int32_t slot, std::int32_t role) {
    return "qiv trading key, slot " + std::to_string(slot) + ", role " + std::to_string(role);
}

Result<std::string> KeyAddress(std::int32_t slot, std::int32_t role, bool create) {
    const keychain::ItemName name = *KeyItem(slot, role, ProcessSuite());
    if (auto found = TRY(keychain::FindAhead(name))) return StoredAddress(*found);
    if (!create) return fail(Error::NotFound);
    if (addressCallback == nullptr) {
        keychain::SetReason("No address function is registered for new keys");
        return fail(Error::NotFound);
    }

    const NonceLock lock = TRY(NonceLock::take());
    // Another process may have added the key while this one waited for the lock.
    if (auto found = TRY(keychain::Find(name))) return StoredAddress(*found);
    Secret key;
    std::array<std::uint8_t, publicKeyBytes> publicKey{};
    TRY(NewKey(key, publicKey));
    std::array<std::uint8_t, addressBytes> address{};
    addressCallback(publicKey.data(), address.data());
    TRY(keychain::Store(name, KeyLabel(slot, role), key.bytes(), hex(address)));
    return AddressText(address);
}

Result<void> SignWithStoredKey(std::int32_t slot, std::int32_t role,
                               std::span<const std::uint8_t, digestBytes> digest,
                               std::span<std::uint8_t, signatureBytes> out) {
    auto found = TRY(keychain::Find(*KeyItem(slot, role, ProcessSuite())));
    if (!found) {
        keychain::SetReason("No trading key is stored for this venue and network");
        return fail(Error::NotFound);
    }
    Secret key;
    TRY(found->readValue(key.bytes()));
    if (!Sign(key, digest, out)) {
        keychain::SetReason("The stored trading key cannot sign");
        return fail(Error::InvalidRecord);
    }
    return {};
}

Result<std::uint64_t> NextNonce(std::int32_t slot, std::uint64_t floor) {
    const NonceLock lock = TRY(NonceLock::take());
    const keychain::ItemName name = NonceItem(slot, ProcessSuite());
    std::uint64_t stored = 0;
    if (auto found = TRY(keychain::Find(name))) {
        std::array<std::uint8_t, nonceBytes> bytes{};
        TRY(found->readValue(bytes));
        for (std::size_t i = 0; i < nonceBytes; ++i) stored |= std::uint64_t{bytes[i]} << (8 * i);
        if (stored == std::numeric_limits<std::uint64_t>::max()) {
            keychain::SetReason("The signing nonce is exhausted");
            return fail(Error::Overflow);
        }
    }
    const std::uint64_t next = std::max(floor, stored + 1);
    std::array<std::uint8_t, nonceBytes> bytes{};
    for (std::size_t i = 0; i < nonceBytes; ++i) bytes[i] = static_cast<std::uint8_t>(next >> (8 * i));
    TRY(keychain::Store(name, "qiv signing nonce, slot " + std::to_string(slot), bytes));
    return next;
}

} // namespace

std::optional<std::string> SuiteFrom(const char* environmentValue) {
    if (environmentValue == nullptr) return std::nullopt;
    const std::string_view value{environmentValue};
    if (value.empty() || value.size() > preferences::maxSuiteBytes) return std::nullopt;
    return std::string{value};
}

const std::optional<std::string>& ProcessSuite() {
    static const std::optional<std::string> suite = SuiteFrom(std::getenv("QIV_KESTO_PREFS_SUITE"));
    return suite;
}

std::string ServiceName(const std::optional<std::string>& suite) {
    std::string name{serviceBase};
    if (suite) name += "." + *suite;
    return name;
}

std::string DataFileName(std::string_view base, const std::optional<std::string>& suite) {
    std::string name{base};
    if (suite) name += "-" + *suite;
    return name;
}

std::optional<keychain::ItemName> KeyItem(std::int32_t slot, std::int32_t role,
                                          const std::optional<std::string>& suite) {
    if (slot < 0 || slot >= slotCount) return std::nullopt;
    if (role != tradingRole && role != testWalletRole) return std::nullopt;
    if (role == testWalletRole && slot % 2 != 0) return std::nullopt;
    return keychain::ItemName{ServiceName(suite), "v1-" + std::to_string(slot) + "-" + std::to_string(role)};
}

keychain::ItemName NonceItem(std::int32_t slot, const std::optional<std::string>& suite) {
    return {ServiceName(suite), "nonce-" + std::to_string(slot)};
}

void SetAddressCallback(AddressCallback callback) { addressCallback = callback; }

bool FillRandom(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const ssize_t got = ::getrandom(out.data(), out.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out = out.subspan(static_cast<std::size_t>(got));
    }
    return true;
}

bool Sign(const Secret& key, std::span<const std::uint8_t, digestBytes> digest,
          std::span<std::uint8_t, signatureBytes> out) {
    const secp256k1_context* context = Context();
    secp256k1_ecdsa_recoverable_signature signature;
    if (secp256k1_ecdsa_sign_recoverable(context, &signature, digest.data(), key.data(), nullptr, nullptr) !=
        1) {
        return false;
    }
    int recoveryId = -1;
    (void)secp256k1_ecdsa_recoverable_signature_serialize_compact(context, out.data(), &recoveryId,
                                                                  &signature);
    if (recoveryId < 0 || recoveryId > 1) {
        std::ranges::fill(out, 0);
        return false;
    }
    out[compactSignatureBytes] = static_cast<std::uint8_t>(signatureVBase + recoveryId);
    return true;
}

bool Recover(std::span<const std::uint8_t, digestBytes> digest,
             std::span<const std::uint8_t, signatureBytes> signature,
             std::span<std::uint8_t, publicKeyBytes> publicKey) {
    const std::uint8_t v = signature[compactSignatureBytes];
    if (v != signatureVBase && v != signatureVBase + 1) return false;
    const secp256k1_context* context = Context();
    secp256k1_ecdsa_recoverable_signature parsed;
    secp256k1_pubkey point;
    std::size_t length = publicKeyBytes;
    return secp256k1_ecdsa_recoverable_signature_parse_compact(context, &parsed, signature.data(),
                                                               v - signatureVBase) == 1 &&
           secp256k1_ecdsa_recover(context, &point, &parsed, digest.data()) == 1 &&
           secp256k1_ec_pubkey_serialize(context, publicKey.data(), &length, &point,
                                         SECP256K1_EC_UNCOMPRESSED) == 1 &&
           length == publicKeyBytes;
}

std::string AddressText(std::span<const std::uint8_t, addressBytes> address) { return "0x" + hex(address); }

} // namespace kesto::crypto_keys

namespace keys = kesto::crypto_keys;

extern "C" int32_t kesto_crypto_random(uint8_t* buffer, size_t length) {
    if (buffer == nullptr || length > keys::maxRandomBytes) return 0;
    return keys::FillRandom({buffer, length}) ? 1 : 0;
}

extern "C" int32_t kesto_crypto_key(int32_t slot, int32_t role, int32_t create, char* out, size_t capacity) {
    if (!keys::KeyItem(slot, role, keys::ProcessSuite()) || out == nullptr ||
        capacity < keys::addressTextCapacity) {
        return 0;
    }
    out[0] = '\0';
    const auto address = keys::KeyAddress(slot, role, create != 0);
    if (!address) return 0;
    std::memcpy(out, address->c_str(), address->size() + 1);
    return 1;
}

extern "C" int32_t kesto_crypto_sign(int32_t slot, int32_t role, const uint8_t* digest, uint8_t* out) {
    if (!keys::KeyItem(slot, role, keys::ProcessSuite()) || digest == nullptr || out == nullptr) return 0;
    return keys::SignWithStoredKey(slot, role,
                                   std::span<const uint8_t, keys::digestBytes>{digest, keys::digestBytes},
                                   std::span<uint8_t, keys::signatureBytes>{out, keys::signatureBytes})
               ? 1
               : 0;
}

extern "C" int32_t kesto_crypto_sign_raw(const uint8_t* secretKey, const uint8_t* digest, uint8_t* out) {
    if (secretKey == nullptr || digest == nullptr || out == nullptr) return 0;
    const kesto::Secret key{std::span<const uint8_t, kesto::Secret::size>{secretKey, kesto::Secret::size}};
    return keys::Sign(key, std::span<const uint8_t, keys::digestBytes>{digest, keys::digestBytes},
                      std::span<uint8_t, keys::signatureBytes>{out, keys::signatureBytes})
               ? 1
               : 0;
}

extern "C" int32_t kesto_crypto_recover(const uint8_t* digest, const uint8_t* signature, uint8_t* out) {
    if (digest == nullptr || signature == nullptr || out == nullptr) return 0;
    return keys::Recover(std::span<const uint8_t, keys::digestBytes>{digest, keys::digestBytes},
                         std::span<const uint8_t, keys::signatureBytes>{signature, keys::signatureBytes},
                         std::span<uint8_t, keys::publicKeyBytes>{out, keys::publicKeyBytes})
               ? 1
               : 0;
}

extern "C" uint64_t kesto_crypto_nonce(int32_t slot, uint64_t floor) {
    if (floor == 0 || !keys::KeyItem(slot, keys::tradingRole, keys::ProcessSuite())) return 0;
    return keys::NextNonce(slot, floor).value_or(0);
}

extern "C" const char* kesto_crypto_keychain_reason(void) { return kesto::keychain::Reason().c_str(); }
