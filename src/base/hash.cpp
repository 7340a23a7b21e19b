#include "base/hash.hpp"

#include <cstring>

namespace base {
namespace {

inline void mum(std::uint64_t* a, std::uint64_t* b) {
    const __uint128_t product = static_cast<__uint128_t>(*a) * *b;
    *a = static_cast<std::uint64_t>(product);
    *b = static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    mum(&a, &b);
    return a ^ b;
}

inline std::uint64_t read8(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint64_t read4(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline std::uint64_t read3(const unsigned char* p, std::size_t k) {
    return (static_cast<std::uint64_t>(p[0]) << 16) | (static_cast<std::uint64_t>(p[k >> 1]) << 8) | p[k - 1];
}

} // namespace

std::uint64_t wyhash(std::string_view bytes, std::uint64_t seed) { return wyhash(bytes, seed, wyhashDefaultSecret); }

std::uint64_t wyhash(std::string_view bytes, std::uint64_t seed, const WyhashSecret& secret) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t len = bytes.size();
    seed ^= mix(seed ^ secret[0], secret[1]);
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (len <= 16) {
        if (len >= 4) {
            a = (read4(p) << 32) | read4(p + ((len >> 3) << 2));
            b = (read4(p + len - 4) << 32) | read4(p + len - 4 - ((len >> 3) << 2));
        } else if (len > 0) {
            a = read3(p, len);
        }
    } else {
        std::size_t i = len;
        if (i > 48) {
            std::uint64_t see1 = seed;
            std::uint64_t see2 = seed;
            do {
                seed = mix(read8(p) ^ secret[1], read8(p + 8) ^ seed);
                see1 = mix(read8(p + 16) ^ secret[2], read8(p + 24) ^ see1);
                see2 = mix(read8(p + 32) ^ secret[3], read8(p + 40) ^ see2);
                p += 48;
                i -= 48;
            } while (i > 48);
            seed ^= see1 ^ see2;
        }
        while (i > 16) {
            seed = mix(read8(p) ^ secret[1], read8(p + 8) ^ seed);
            i -= 16;
            p += 16;
        }
        a = read8(p + i - 16);
        b = read8(p + i - 8);
    }
    a ^= secret[1];
    b ^= seed;
    mum(&a, &b);
    return mix(a ^ secret[0] ^ len, b ^ secret[1]);
}

void Hasher::u64(std::uint64_t value) {
    char raw[8];
    std::memcpy(raw, &value, 8);
    bytes(std::string_view{raw, 8});
}

} // namespace base
