// Non-cryptographic hashes: FNV-1a for short keys and wyhash (final version 4) for fingerprints.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace base {

constexpr std::uint64_t fnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t fnvPrime = 0x100000001B3ull;

constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = fnvOffset) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * fnvPrime;
    return hash;
}

using WyhashSecret = std::array<std::uint64_t, 4>;

// The default secret of wyhash final version 4.
inline constexpr WyhashSecret wyhashDefaultSecret = {0x2d358dccaa6c78a5ull, 0x8bb84b93962eacc9ull,
                                                     0x4b33a62ed433d4a3ull, 0x4d5a2da51de1aa47ull};
// The four mixing primes of the earlier releases; stored market keys are hashed with these.
inline constexpr WyhashSecret wyhashPrimes = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull,
                                              0x8ebc6af09c88c6e3ull, 0x589965cc75374cc3ull};

// wyhash final version 4 with its default secret, or with the given one.
std::uint64_t wyhash(std::string_view bytes, std::uint64_t seed = 0);
std::uint64_t wyhash(std::string_view bytes, std::uint64_t seed, const WyhashSecret& secret);

// Feeds values into one running wyhash-based fingerprint.
class Hasher {
public:
    explicit Hasher(std::uint64_t seed = 0) : state_(seed) {}
    void bytes(std::string_view data) { state_ = wyhash(data, state_); }
    void u64(std::uint64_t value);
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_;
};

} // namespace base
