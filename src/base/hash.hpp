// Non-cryptographic hashes: FNV-1a for short keys and wyhash (final version 4) for fingerprints.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

constexpr std::uint64_t fnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t fnvPrime = 0x100000001B3ull;

constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = fnvOffset) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * fnvPrime;
    return hash;
}

// wyhash final version 4 with its default secret.
std::uint64_t wyhash(std::string_view bytes, std::uint64_t seed = 0);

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
