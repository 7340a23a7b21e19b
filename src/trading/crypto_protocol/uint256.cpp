#include "trading/crypto_protocol/uint256.hpp"

#include <bit>

namespace trading::crypto_protocol {

std::optional<U256> U256::pow10(unsigned exponent) {
    if (exponent > 77) return std::nullopt;
    U256 result{1};
    const U256 ten{10};
    for (unsigned i = 0; i < exponent; ++i) result = *multiply(result, ten);
    return result;
}

std::optional<U256> U256::parseDecimal(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    U256 result;
    const U256 ten{10};
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto scaled = multiply(result, ten);
        if (!scaled) return std::nullopt;
        const auto next = add(*scaled, U256{static_cast<u128>(c - '0')});
        if (!next) return std::nullopt;
        result = *next;
    }
    return result;
}

unsigned U256::bitWidth() const {
    for (int i = 3; i >= 0; --i)
        if (limbs_[i] != 0) return static_cast<unsigned>(i) * 64 + static_cast<unsigned>(std::bit_width(limbs_[i]));
    return 0;
}

unsigned U256::decimalDigits() const {
    unsigned digits = 1;
    U256 rest = *this;
    const U256 ten{10};
    while (rest >= ten) {
        rest = divide(rest, ten).quotient;
        ++digits;
    }
    return digits;
}

std::optional<U256> add(const U256& a, const U256& b) {
    std::array<std::uint64_t, 4> out{};
    u128 carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 sum = u128{a.limbs()[i]} + b.limbs()[i] + carry;
        out[i] = static_cast<std::uint64_t>(sum);
        carry = sum >> 64;
    }
    if (carry != 0) return std::nullopt;
    return U256::fromLimbs(out);
}

std::optional<U256> subtract(const U256& a, const U256& b) {
    if (a < b) return std::nullopt;
    std::array<std::uint64_t, 4> out{};
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint64_t x = a.limbs()[i];
        const std::uint64_t y = b.limbs()[i];
        const std::uint64_t difference = x - y - borrow;
        borrow = (x < y || (x == y && borrow != 0)) ? 1 : 0;
        out[i] = difference;
    }
    return U256::fromLimbs(out);
}

std::optional<U256> multiply(const U256& a, const U256& b) {
    // Schoolbook product into eight limbs; any non-zero limb above the fourth is an overflow.
    std::array<std::uint64_t, 8> product{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (a.limbs()[i] == 0) continue;
        u128 carry = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const u128 term = u128{a.limbs()[i]} * b.limbs()[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint64_t>(term);
            carry = term >> 64;
        }
        product[i + 4] = static_cast<std::uint64_t>(carry);
    }
    for (std::size_t i = 4; i < 8; ++i)
        if (product[i] != 0) return std::nullopt;
    return U256::fromLimbs({product[0], product[1], product[2], product[3]});
}

namespace {

U256 shiftLeft1(const U256& value, std::uint64_t lowBit) {
    const auto& l = value.limbs();
    return U256::fromLimbs(
        {(l[0] << 1) | lowBit, (l[1] << 1) | (l[0] >> 63), (l[2] << 1) | (l[1] >> 63), (l[3] << 1) | (l[2] >> 63)});
}

bool bitAt(const U256& value, unsigned bit) {
    return (value.limbs()[bit / 64] >> (bit % 64)) & 1;
}

} // namespace

DivMod divide(const U256& dividend, const U256& divisor) {
    if (dividend.fitsU128() && divisor.fitsU128()) {
        const u128 n = dividend.low128();
        const u128 d = divisor.low128();
        return {U256{n / d}, U256{n % d}};
    }
    // Restoring binary long division; money paths divide a handful of times per order.
    std::array<std::uint64_t, 4> quotient{};
    U256 remainder;
    for (int bit = static_cast<int>(dividend.bitWidth()) - 1; bit >= 0; --bit) {
        const bool carriedOut = (remainder.limbs()[3] >> 63) != 0;
        remainder = shiftLeft1(remainder, bitAt(dividend, static_cast<unsigned>(bit)) ? 1 : 0);
        if (carriedOut || remainder >= divisor) {
            // With a carried-out top bit the true remainder exceeds 2^256 > divisor; the wrapped
            // subtraction still yields the right value.
            std::array<std::uint64_t, 4> out{};
            std::uint64_t borrow = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                const std::uint64_t x = remainder.limbs()[i];
                const std::uint64_t y = divisor.limbs()[i];
                out[i] = x - y - borrow;
                borrow = (x < y || (x == y && borrow != 0)) ? 1 : 0;
            }
            remainder = U256::fromLimbs(out);
            quotient[static_cast<std::size_t>(bit) / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
    return {U256::fromLimbs(quotient), remainder};
}

} // namespace trading::crypto_protocol
