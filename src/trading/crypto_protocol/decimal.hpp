// Exact, non-negative decimal numbers: every price, size, fee and limit on the order path.
// A Decimal is mantissa / 10^scale; money never becomes a float here.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_protocol/uint256.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace trading::crypto_protocol {

using base::Error;
using base::Result;

// The longest text parse accepts, and the largest scale it produces.
inline constexpr std::size_t maxDecimalText = 40;
inline constexpr std::uint8_t maxDecimalScale = 18;

using DecimalBuffer = std::array<char, 64>;

struct Decimal {
    u128 mantissa = 0;
    // Fraction digits, at most 18 in every Decimal this program makes.
    std::uint8_t scale = 0;

    // Digits with at most one inner point ("007.50", not ".5", "1.", "-1", "1e3"), at most 40 bytes
    // and 18 written fraction digits; trailing fraction zeros are dropped. `InvalidDecimal`.
    static Result<Decimal> parse(std::string_view text);
    // parse, and `AmountMustBePositive` for a zero value.
    static Result<Decimal> parsePositive(std::string_view text);

    bool isZero() const { return mantissa == 0; }

    // mantissa * 10^(target - scale), exact; `InvalidPrecision` when target is below the scale.
    Result<U256> atScale(std::uint8_t target) const;

    // The digits as held, with the point placed by the scale ("0.005", "123.45", "1.500" for
    // mantissa 1500 at scale 3). The text lives in the buffer.
    std::string_view canonical(DecimalBuffer& buffer) const;
    std::string canonicalText() const;

    // Structural equality (the same digits and scale); compare values with `compare`.
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Exact comparison of values: 100.5 and 100.50 are equal.
std::strong_ordering compare(const Decimal& a, const Decimal& b);

// Exact sum at the larger of the two scales, trailing fraction zeros dropped; `Overflow` when the
// mantissa would pass 128 bits.
Result<Decimal> add(const Decimal& a, const Decimal& b);

// The decimal with trailing fraction zeros removed (the scale lowered accordingly).
Decimal stripped(Decimal value);

} // namespace trading::crypto_protocol
