#include "trading/crypto_protocol/decimal.hpp"

#include <algorithm>
#include <optional>

namespace trading::crypto_protocol {
namespace {

constexpr std::array<u128, 39> makePowers() {
    std::array<u128, 39> powers{};
    u128 value = 1;
    for (auto& power : powers) {
        power = value;
        value *= 10;
    }
    return powers;
}

// 10^0 .. 10^38, every power of ten below 2^128.
constexpr std::array<u128, 39> powers10 = makePowers();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// mantissa x 10^digits, or none when that passes 128 bits.
std::optional<u128> scaledUp(u128 mantissa, unsigned digits) {
    if (mantissa == 0) return u128{0};
    if (digits >= powers10.size() || mantissa > u128Max / powers10[digits]) return std::nullopt;
    return mantissa * powers10[digits];
}

// The overflow test of the digit loop, without a 128-bit division per digit.
constexpr u128 lastSafeMantissa = u128Max / 10;
constexpr unsigned lastSafeDigit = static_cast<unsigned>(u128Max % 10);

} // namespace

Result<Decimal> Decimal::parse(std::string_view text) {
    if (text.empty() || text.size() > maxDecimalText) return base::fail(Error::InvalidDecimal);
    if (!isDigit(text.front())) return base::fail(Error::InvalidDecimal);

    // One pass checks the syntax (digits with at most one point, which is neither first nor last)
    // and reads the digits as they come, along with the fraction's trailing zeros. The value read
    // is only used when it cannot have overflowed.
    std::size_t point = text.size();
    std::uint64_t small = 0;
    std::size_t trailingZeros = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            small = small * 10 + static_cast<std::uint64_t>(c - '0');
            trailingZeros = c == '0' && point != text.size() ? trailingZeros + 1 : 0;
            continue;
        }
        if (c != '.' || point != text.size() || i + 1 == text.size())
            return base::fail(Error::InvalidDecimal);
        point = i;
    }
    const bool hasPoint = point != text.size();
    // The written fraction digits count, before trailing zeros go.
    const std::size_t scale = hasPoint ? text.size() - point - 1 : 0;
    if (scale > maxDecimalScale) return base::fail(Error::InvalidDecimal);

    // Up to 19 digits always fit 64 bits, the common case of venue prices and sizes. The trailing
    // fraction zeros are dropped one at a time: a division by the constant ten is a multiplication,
    // where one by a power looked up is a full division.
    constexpr std::size_t digitsIn64Bits = 19;
    const std::size_t digitCount = text.size() - (hasPoint ? 1 : 0);
    if (digitCount <= digitsIn64Bits) {
        for (std::size_t i = 0; i < trailingZeros; ++i) small /= 10;
        return Decimal{small, static_cast<std::uint8_t>(scale - trailingZeros)};
    }

    u128 mantissa = 0;
    for (const char c : text) {
        if (c == '.') continue;
        const auto digit = static_cast<unsigned>(c - '0');
        if (mantissa > lastSafeMantissa || (mantissa == lastSafeMantissa && digit > lastSafeDigit))
            return base::fail(Error::InvalidDecimal);
        mantissa = mantissa * 10 + digit;
    }
    return stripped(Decimal{mantissa, static_cast<std::uint8_t>(scale)});
}

Result<Decimal> Decimal::parsePositive(std::string_view text) {
    const Decimal value = TRY(parse(text));
    if (value.isZero()) return base::fail(Error::AmountMustBePositive);
    return value;
}

Decimal stripped(Decimal value) {
    // Most mantissas fit 64 bits, where dividing by ten is one instruction.
    if (value.mantissa <= UINT64_MAX) {
        auto small = static_cast<std::uint64_t>(value.mantissa);
        while (value.scale > 0 && small % 10 == 0) {
            small /= 10;
            --value.scale;
        }
        value.mantissa = small;
        return value;
    }
    while (value.scale > 0 && value.mantissa % 10 == 0) {
        value.mantissa /= 10;
        --value.scale;
    }
    return value;
}

Result<U256> Decimal::atScale(std::uint8_t target) const {
    if (target < scale) return base::fail(Error::InvalidPrecision);
    const auto power = U256::pow10(static_cast<unsigned>(target - scale));
    const auto scaled = power ? multiply(U256{mantissa}, *power) : std::nullopt;
    // A 128-bit mantissa times 10^d fits 256 bits for every d up to 38.
    if (!scaled) return base::fail(Error::InvalidPrecision);
    return *scaled;
}

std::string_view Decimal::canonical(DecimalBuffer& buffer) const {
    // The mantissa's digits, written backwards into a scratch area, then laid out.
    std::array<char, 40> digits{};
    std::size_t count = 0;
    u128 rest = mantissa;
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(rest % 10));
        rest /= 10;
    } while (rest != 0);

    // A scale of at most 18 always fits; a larger one made by hand is cut, never overrun.
    std::size_t out = 0;
    auto put = [&](char c) {
        if (out < buffer.size()) buffer[out++] = c;
    };
    if (scale == 0) {
        for (std::size_t i = count; i-- > 0;) put(digits[i]);
    } else if (count <= scale) {
        put('0');
        put('.');
        for (std::size_t i = count; i < scale; ++i) put('0');
        for (std::size_t i = count; i-- > 0;) put(digits[i]);
    } else {
        for (std::size_t i = count; i-- > 0;) {
            if (i + 1 == scale) put('.');
            put(digits[i]);
        }
    }
    return {buffer.data(), out};
}

std::string Decimal::canonicalText() const {
    DecimalBuffer buffer;
    return std::string{canonical(buffer)};
}

std::strong_ordering compare(const Decimal& a, const Decimal& b) {
    if (a.scale == b.scale) return a.mantissa <=> b.mantissa;
    // Bring the coarser one up to the finer scale; an overflow means it is the larger value.
    const bool aCoarser = a.scale < b.scale;
    const Decimal& coarse = aCoarser ? a : b;
    const Decimal& fine = aCoarser ? b : a;
    const auto scaled = scaledUp(coarse.mantissa, static_cast<unsigned>(fine.scale - coarse.scale));
    const std::strong_ordering order = scaled ? *scaled <=> fine.mantissa : std::strong_ordering::greater;
    return aCoarser ? order : 0 <=> order;
}

Result<Decimal> add(const Decimal& a, const Decimal& b) {
    const std::uint8_t scale = std::max(a.scale, b.scale);
    const auto x = scaledUp(a.mantissa, static_cast<unsigned>(scale - a.scale));
    const auto y = scaledUp(b.mantissa, static_cast<unsigned>(scale - b.scale));
    if (!x || !y || *x > u128Max - *y) return base::fail(Error::Overflow);
    return stripped(Decimal{*x + *y, scale});
}

} // namespace trading::crypto_protocol
