#include "json/value.hpp"

#include <gtest/gtest.h>

namespace {

using json::Value;

Value parsed(std::string_view text) { return json::parse(text).value(); }

TEST(JsonAccessors, FieldNeedsAnObjectWithTheKey) {
    for (const std::string_view text : {"[1]", "\"px\"", "null", "{\"sz\":1}"})
        EXPECT_EQ(json::field(parsed(text), "px").error(), base::Error::MalformedResponse) << text;
    const Value object = parsed(R"({"px":null,"sz":"1"})");
    const auto px = json::field(object, "px");
    ASSERT_TRUE(px);
    EXPECT_TRUE((*px)->isNull());
    EXPECT_EQ(*px, object.find("px")); // refers into the tree
}

TEST(JsonAccessors, NumberTakesNumbersAndNumericStrings) {
    const std::pair<std::string_view, std::optional<double>> cases[] = {
        {"2", 2.0},
        {R"("2.5")", 2.5},
        {R"("-0.1")", -0.1},
        {"0", 0.0},
        {"-3.25e1", -32.5},
        {R"("abc")", {}},
        {R"("nan")", {}},
        {"true", {}},
        {"[]", {}},
        {R"("1e999")", {}},
        {"null", {}},
        {R"("")", {}},
        {"18446744073709551616", 18446744073709551616.0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json::number(parsed(text)), expected) << text;
}

TEST(JsonAccessors, IntegerTakesNonNegativeIntegersAndDecimalStrings) {
    const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
        {"7", 7},
        {R"("007")", 7},
        {R"("+7")", 7},
        {R"("1_000")", 1000},
        {R"("-0")", 0},
        {"-1", {}},
        {R"("-1")", {}},
        {R"("7.0")", {}},
        {R"("0x10")", {}},
        {R"("_1")", {}},
        {R"("1_")", {}},
        {R"("1__0")", {}},
        {R"("")", {}},
        {"7.5", {}},
        {"true", {}},
        {R"("18446744073709551615")", UINT64_MAX},
        {"18446744073709551615", {}}, // stored as number text
        {R"("18446744073709551616")", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json::integer(parsed(text)), expected) << text;
}

} // namespace
