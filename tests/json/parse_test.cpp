#include "json/value.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::Error;
using json::Kind;

TEST(JsonParse, KeepsKindsOrderAndDuplicates) {
    const auto value = json::parse(R"({"b":1,"a":[true,null,-2.5,"x"],"b":9223372036854775808})").value();
    const auto& members = value.asObject()->members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].key, "b");
    EXPECT_EQ(members[1].key, "a");
    EXPECT_TRUE(value.asObject()->hasDuplicateKeys());
    EXPECT_EQ(*value.find("b")->asInteger(), 1); // find takes the first
    EXPECT_EQ(members[2].value.asNumberText()->digits, "9223372036854775808");
    const auto& array = *value.find("a")->asArray();
    EXPECT_EQ(array[0].kind(), Kind::boolean);
    EXPECT_EQ(array[1].kind(), Kind::null);
    EXPECT_EQ(*array[2].asFloat(), -2.5);
    EXPECT_EQ(*array[3].asString(), "x");
}

TEST(JsonParse, IntegersAreExactAndFloatsRoundTrip) {
    EXPECT_EQ(*json::parse("-9223372036854775808").value().asInteger(), INT64_MIN);
    EXPECT_EQ(*json::parse("9007199254740993").value().asInteger(), 9007199254740993);
    for (const double value : {0.1, 1e-300, 123456.789, -2.2250738585072014e-308, 5e-324}) {
        const std::string text = json::write(json::Value{value});
        EXPECT_EQ(*json::parse(text).value().asFloat(), value) << text;
    }
}

TEST(JsonParse, KeepsNumbersBeyondADoubleAsWritten) {
    for (const std::string_view text : {"1e999", "-1E400", "6E266652"}) {
        const json::Value value = json::parse(text).value();
        ASSERT_NE(value.asNumberText(), nullptr) << text;
        EXPECT_EQ(json::write(value), text);
        EXPECT_EQ(json::number(value), std::nullopt) << text;
    }
}

TEST(JsonParse, RejectsBadDocuments) {
    const std::pair<std::string_view, Error> cases[] = {
        {"", Error::UnexpectedEndOfInput},    {"{\"a\":", Error::UnexpectedEndOfInput},
        {"[1,]", Error::SyntaxError},         {"{} {}", Error::SyntaxError},
        {"nul", Error::UnexpectedEndOfInput}, {"'x'", Error::SyntaxError},
        {"\"\x01\"", Error::SyntaxError},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(json::parse(text).error(), error) << text;
}

TEST(JsonParse, BoundsNesting) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(json::parse(nested(json::defaultMaxDepth)));
    EXPECT_EQ(json::parse(nested(json::defaultMaxDepth + 1)).error(), Error::NestingTooDeep);
    EXPECT_EQ(json::parse(nested(4), {.maxDepth = 3}).error(), Error::NestingTooDeep);
    // Far beyond the bound must fail cleanly, not exhaust the stack.
    EXPECT_EQ(json::parse(std::string(100000, '[')).error(), Error::NestingTooDeep);
}

TEST(JsonWrite, WritesCompactAndIndentedText) {
    const auto value = json::parse(R"({"a":[1,2.5,"q\"\n"],"b":{},"c":null})").value();
    EXPECT_EQ(json::write(value), R"({"a":[1,2.5e0,"q\"\n"],"b":{},"c":null})");
    EXPECT_EQ(json::write(value, json::Layout::indented),
              "{\n  \"a\": [\n    1,\n    2.5e0,\n    \"q\\\"\\n\"\n  ],\n  \"b\": {},\n  \"c\": null\n}");
    EXPECT_EQ(json::write(json::Value{std::numeric_limits<double>::infinity()}), "null");
    std::string quoted;
    json::appendQuoted(quoted, std::string_view{"\x01\x1f\\", 3});
    EXPECT_EQ(quoted, R"("\u0001\u001f\\")");
}

} // namespace
