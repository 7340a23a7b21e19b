#include "trading/crypto_protocol/decimal.hpp"
#include "trading/crypto_protocol/text.hpp"

#include "support.hpp"

namespace trading::crypto_protocol {
namespace {

using test::FailsWith;

constexpr u128 two128Minus1 = ~u128{0};

TEST(Decimal, ParsesAndStripsTrailingFractionZeros) {
    const struct {
        std::string_view text;
        u128 mantissa;
        std::uint8_t scale;
        std::string_view canonical;
    } cases[] = {
        {"0", 0, 0, "0"},
        {"0.0", 0, 0, "0"},
        {"000.000", 0, 0, "0"},
        {"12.340", 1234, 2, "12.34"},
        {"007.50", 75, 1, "7.5"},
        {"0.000000000000000001", 1, 18, "0.000000000000000001"},
        {"340282366920938463463374607431768211455", two128Minus1, 0,
         "340282366920938463463374607431768211455"},
        {"1.000000000000000000", 1, 0, "1"},
        {"100", 100, 0, "100"},
        {"10.0500", 1005, 2, "10.05"},
        {"9999999999999999999", 9999999999999999999u, 0, "9999999999999999999"}, // 19 digits, 64 bits
        {"12345678901234567890.10", u128{12345678901234567890u} * 10 + 1, 1, "12345678901234567890.1"},
    };
    for (const auto& c : cases) {
        const auto parsed = Decimal::parse(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_TRUE(parsed->mantissa == c.mantissa) << c.text;
        EXPECT_EQ(parsed->scale, c.scale) << c.text;
        EXPECT_EQ(parsed->canonicalText(), c.canonical) << c.text;
        EXPECT_EQ(Decimal::parse(parsed->canonicalText()), parsed) << c.text;
    }
}

TEST(Decimal, RejectsEverythingButPlainDigits) {
    const std::string_view cases[] = {
        "",
        "-1",
        "+1",
        ".5",
        "1.",
        "1.2.3",
        "1e5",
        " 1",
        "1,000",
        "1 ",
        "0x10",
        "١",
        "1.0000000000000000000",                     // 19 written fraction digits, value 1
        "340282366920938463463374607431768211456",   // 2^128
        "12345678901234567890123456789012345678901", // 41 bytes
    };
    for (const auto text : cases) EXPECT_THAT(Decimal::parse(text), FailsWith(Error::InvalidDecimal)) << text;
}

TEST(Decimal, PrintsHeldDigitsAsTheyAre) {
    const struct {
        Decimal value;
        std::string_view text;
    } cases[] = {
        {{5, 3}, "0.005"},      {{123, 3}, "0.123"},
        {{12345, 2}, "123.45"}, {{1500, 3}, "1.500"},
        {{0, 2}, "0.00"},       {{two128Minus1, 18}, "340282366920938463463.374607431768211455"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.canonicalText(), c.text);
}

TEST(Decimal, ScalesExactlyAndRefusesToLoseDigits) {
    const Decimal oneAndHalf{15, 1}, largest{two128Minus1, 0}, hundredth{1, 2};
    EXPECT_EQ(*oneAndHalf.atScale(18), *multiply(U256{15}, *U256::pow10(17)));
    EXPECT_EQ(*largest.atScale(18), *multiply(U256{two128Minus1}, *U256::pow10(18)));
    EXPECT_THAT(hundredth.atScale(1), FailsWith(Error::InvalidPrecision));
}

TEST(Decimal, ComparesValuesAcrossScales) {
    const auto d = [](std::string_view text) { return *Decimal::parse(text); };
    EXPECT_EQ(compare(d("100.5"), d("100.50")), std::strong_ordering::equal);
    EXPECT_EQ(compare(d("100.5"), d("100.49")), std::strong_ordering::greater);
    EXPECT_EQ(compare(d("0.000000000000000001"), d("0")), std::strong_ordering::greater);
    // Scaling the coarse side up overflows 128 bits: it is the larger.
    EXPECT_EQ(compare(Decimal{two128Minus1, 0}, Decimal{two128Minus1, 18}), std::strong_ordering::greater);
    EXPECT_EQ(compare(Decimal{two128Minus1, 18}, Decimal{two128Minus1, 0}), std::strong_ordering::less);
}

TEST(Decimal, AddsExactly) {
    const auto d = [](std::string_view text) { return *Decimal::parse(text); };
    EXPECT_EQ(add(d("0.1"), d("0.2"))->canonicalText(), "0.3");
    EXPECT_EQ(add(d("134.4"), d("141.6"))->canonicalText(), "276");
    EXPECT_EQ(add(d("1"), d("0.000000000000000001"))->canonicalText(), "1.000000000000000001");
    EXPECT_THAT(add(Decimal{two128Minus1, 0}, d("1")), FailsWith(Error::Overflow));
}

TEST(U256, DividesAndMultipliesBeyond128Bits) {
    const U256 big = *multiply(*U256::pow10(40), U256{123456789});
    const DivMod result = divide(*add(big, U256{7}), *U256::pow10(30));
    EXPECT_EQ(result.quotient, *multiply(*U256::pow10(10), U256{123456789}));
    EXPECT_EQ(result.remainder, U256{7});
    EXPECT_EQ(big.decimalDigits(), 49u);
    EXPECT_FALSE(multiply(*U256::pow10(77), U256{12}));
    EXPECT_FALSE(U256::pow10(78));
    const U256 max = U256::fromLimbs({~0ull, ~0ull, ~0ull, ~0ull});
    EXPECT_EQ(divide(max, U256{u128{1} << 64}).remainder, U256{~0ull});
    EXPECT_EQ(
        *U256::parseDecimal("115792089237316195423570985008687907853269984665640564039457584007913129639935"),
        max);
    EXPECT_FALSE(
        U256::parseDecimal("115792089237316195423570985008687907853269984665640564039457584007913129639936"));
    EXPECT_FALSE(U256::parseDecimal("12a"));
}

TEST(Text, KeepsOldContentWhenRefused) {
    Text<40> text;
    ASSERT_TRUE(text.set(std::string(39, '7')));
    EXPECT_THAT(text.set(std::string(40, '8')), FailsWith(Error::InvalidText));
    EXPECT_EQ(text.view(), std::string(39, '7'));
    ASSERT_TRUE(text.set("short"));
    EXPECT_EQ(text, Text<40>::from("short").value()) << "zero tail makes equal texts equal records";
}

TEST(Text, AcceptsUtf8AndRefusesControlBytes) {
    Text<96> name;
    EXPECT_TRUE(name.set("Zürich Ελλάδα"));
    EXPECT_TRUE(name.set(""));
    const std::string_view refused[] = {"a\tb", "del\x7f", "lone\xff", std::string_view{"nul\0", 4}};
    for (const auto text : refused) EXPECT_THAT(name.set(text), FailsWith(Error::InvalidText));
}

} // namespace
} // namespace trading::crypto_protocol
