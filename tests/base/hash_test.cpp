#include "base/hash.hpp"

#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(base::wyhash(a), base::wyhash(a)) << a;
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
    for (const auto& [text, expected] : cases) EXPECT_EQ(base::wyhash(text, seed++), expected) << text;
}

} // namespace
