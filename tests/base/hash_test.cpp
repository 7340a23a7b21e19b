#include "base/hash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// wyhash final version 4 written out plainly, from its published description: little-endian reads
// byte by byte and the 128-bit product from 32-bit halves, so that it shares no code or shortcut
// with the implementation it judges.
namespace reference {

struct Product {
    std::uint64_t low, high;
};

Product multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {(p00 & 0xffffffffu) | (middle << 32), p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32)};
}

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const Product p = multiply(a, b);
    return p.low ^ p.high;
}

std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint64_t wyhash(std::string_view bytes, std::uint64_t seed, const base::WyhashSecret& secret) {
    const std::size_t length = bytes.size();
    seed ^= mix(seed ^ secret[0], secret[1]);
    std::uint64_t a = 0, b = 0;
    if (length >= 4 && length <= 16) {
        const std::size_t step = length / 8 * 4;
        a = little(bytes, 0, 4) << 32 | little(bytes, step, 4);
        b = little(bytes, length - 4, 4) << 32 | little(bytes, length - 4 - step, 4);
    } else if (length > 0 && length < 4) {
        a = std::uint64_t{static_cast<unsigned char>(bytes[0])} << 16 |
            std::uint64_t{static_cast<unsigned char>(bytes[length / 2])} << 8 |
            static_cast<unsigned char>(bytes[length - 1]);
    } else if (length > 16) {
        std::size_t at = 0, left = length;
        if (left > 48) {
            std::uint64_t lane1 = seed, lane2 = seed;
            while (left > 48) {
                seed = mix(little(bytes, at, 8) ^ secret[1], little(bytes, at + 8, 8) ^ seed);
                lane1 = mix(little(bytes, at + 16, 8) ^ secret[2], little(bytes, at + 24, 8) ^ lane1);
                lane2 = mix(little(bytes, at + 32, 8) ^ secret[3], little(bytes, at + 40, 8) ^ lane2);
                at += 48;
                left -= 48;
            }
            seed ^= lane1 ^ lane2;
        }
        for (; left > 16; at += 16, left -= 16)
            seed = mix(little(bytes, at, 8) ^ secret[1], little(bytes, at + 8, 8) ^ seed);
        a = little(bytes, at + left - 16, 8);
        b = little(bytes, at + left - 8, 8);
    }
    const Product p = multiply(a ^ secret[1], b ^ seed);
    return mix(p.low ^ secret[0] ^ length, p.high ^ secret[1]);
}

} // namespace reference

TEST(Hash, Fnv1aMatchesItsPublishedValues) {
    static_assert(base::fnv1a("") == 0xCBF29CE484222325ull);
    EXPECT_EQ(base::fnv1a("a"), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(base::fnv1a("foobar"), 0x85944171F73967E8ull);
}

TEST(Hash, WyhashSeparatesInputsAndSeeds) {
    // Every length class of the algorithm: empty, 1-3, 4-16, 17-48 and the long loop.
    const std::string_view inputs[] = {"",
                                       "a",
                                       "abc",
                                       "message digest",
                                       "abcdefghijklmnopqrstuvwxyz",
                                       "12345678901234567890123456789012345678901234567890"
                                       "123456789012345678901234567890"};
    for (const auto a : inputs) {
        // The same bytes at another, unaligned address hash alike: only the bytes count.
        const std::string shifted = "#" + std::string{a};
        EXPECT_EQ(base::wyhash(std::string_view{shifted}.substr(1)), base::wyhash(a)) << a;
        for (const std::uint64_t seed : {0ull, 1ull, 2ull, 0xffffffffffffffffull}) {
            EXPECT_EQ(base::wyhash(a, seed), reference::wyhash(a, seed, base::wyhashDefaultSecret)) << a;
            EXPECT_EQ(base::wyhash(a, seed, base::wyhashPrimes),
                      reference::wyhash(a, seed, base::wyhashPrimes))
                << a;
        }
        EXPECT_NE(base::wyhash(a, 1), base::wyhash(a, 2)) << a;
        for (const auto b : inputs) {
            if (a != b) {
                EXPECT_NE(base::wyhash(a), base::wyhash(b)) << a << " / " << b;
            }
        }
    }
}

TEST(Hash, WyhashMatchesTheReferenceVectors) {
    // The reference test vectors of the final version 4 with the default secret.
    const std::pair<std::string_view, std::uint64_t> cases[] = {
        {"", 0x93228a4de0eec5a2ull},
        {"a", 0xc5bac3db178713c4ull},
        {"abc", 0xa97f2f7b1d9b3314ull},
        {"message digest", 0x786d1f1df3801df4ull},
        {"abcdefghijklmnopqrstuvwxyz", 0xdca5a8138ad37c87ull},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 0xb9e734f117cfaf70ull},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         0x6cc5eab49a92d617ull},
    };
    std::uint64_t seed = 0;
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(reference::wyhash(text, seed, base::wyhashDefaultSecret), expected) << "reference " << text;
        EXPECT_EQ(base::wyhash(text, seed++), expected) << text;
    }
}

} // namespace
