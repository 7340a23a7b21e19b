// Unsigned 128- and 256-bit integers for exact money arithmetic: decimals are compared, scaled and
// multiplied here without ever passing through a float.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace trading::crypto_protocol {

__extension__ typedef unsigned __int128 u128; // NOLINT(modernize-use-using): __extension__ takes a typedef

inline constexpr u128 u128Max = ~u128{0};

// An unsigned 256-bit integer, four 64-bit limbs, least significant first.
class U256 {
public:
    constexpr U256() = default;
    constexpr U256(u128 value)
        : limbs_{static_cast<std::uint64_t>(value), static_cast<std::uint64_t>(value >> 64), 0, 0} {}
    static constexpr U256 fromLimbs(std::array<std::uint64_t, 4> limbs) {
        U256 result;
        result.limbs_ = limbs;
        return result;
    }

    // 10^exponent for exponents 0..77; larger exponents do not fit.
    static std::optional<U256> pow10(unsigned exponent);
    // A decimal integer of digits only (at least one); none for any other text or beyond 256 bits.
    static std::optional<U256> parseDecimal(std::string_view digits);

    constexpr const std::array<std::uint64_t, 4>& limbs() const { return limbs_; }
    constexpr bool isZero() const { return (limbs_[0] | limbs_[1] | limbs_[2] | limbs_[3]) == 0; }
    constexpr bool fitsU128() const { return (limbs_[2] | limbs_[3]) == 0; }
    constexpr u128 low128() const { return (u128{limbs_[1]} << 64) | limbs_[0]; }
    // Number of significant bits (0 for zero).
    unsigned bitWidth() const;
    // Number of decimal digits (1 for zero).
    unsigned decimalDigits() const;

    friend constexpr bool operator==(const U256&, const U256&) = default;
    friend constexpr std::strong_ordering operator<=>(const U256& a, const U256& b) {
        for (int i = 3; i >= 0; --i)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
        return std::strong_ordering::equal;
    }

private:
    std::array<std::uint64_t, 4> limbs_{};
};

// Checked arithmetic: none when the exact result does not fit 256 bits (or is negative).
std::optional<U256> add(const U256& a, const U256& b);
std::optional<U256> subtract(const U256& a, const U256& b);
std::optional<U256> multiply(const U256& a, const U256& b);

struct DivMod {
    U256 quotient;
    U256 remainder;
};
// Truncating division; the divisor must not be zero.
DivMod divide(const U256& dividend, const U256& divisor);

} // namespace trading::crypto_protocol
