#include "mcp/json.hpp"
#include "mcp/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace mcp::json {
namespace {

std::string reparsed(std::string_view text, NumberForm form = NumberForm::shortest) {
    const auto value = parse(text);
    return value ? write(*value, form) : "error: " + value.error();
}

TEST(McpJson, WritesParsedValuesCompactly) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" {\"a\" : [1, 2.50, -0, 1e3, true, null]}\r\n", R"({"a":[1,2.5,0,1000,true,null]})"},
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {R"("\u00e9\n\"\\\/\t\u0001")", "\"\xC3\xA9\\n\\\"\\\\/\\t\\u0001\""},
        {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\ud800x")", R"("\ud800x")"},
        {R"("\ud800\u0041\udc00")", R"("\ud800A\udc00")"},
        {"9007199254740993", "9007199254740992"},
        {"1e21", "1e+21"},
        {"100000000000000000000", "100000000000000000000"},
        {"0.1", "0.1"},
        {"-1.5e-7", "-1.5e-07"},
        {"\"\xE2\x80\xA8\"", "\"\xE2\x80\xA8\""},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(reparsed(text), written) << text;
}

TEST(McpJson, KeepsLiteralsWhenAsked) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {R"({"id":1.0})", R"({"id":1.0})"},
        {"[-0,1E+2]", "[-0,1E+2]"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(reparsed(text, NumberForm::asWritten), written) << text;
}

TEST(McpJson, OutOfRangeNumbersBecomeInfinityOrZero) {
    EXPECT_TRUE(std::isinf(parse("1e400")->number()));
    EXPECT_TRUE(std::isinf(parse("-1e400")->number()));
    EXPECT_EQ(parse("1e-400")->number(), 0);
}

TEST(McpJson, RefusesMalformedText) {
    const std::string_view cases[] = {
        "",
        " ",
        "{",
        "[1,]",
        "{\"a\":1,}",
        "01",
        "1.",
        "-",
        "1e",
        ".5",
        "+1",
        "tru",
        "nul",
        "{\"a\" 1}",
        "{1:2}",
        "[1] x",
        "\"open",
        "\"\x01\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12G4\"",
        "\"\xC3\"",
        "\"\xED\xA0\x80\"",
        "'a'",
        "NaN",
        "[1 2]",
    };
    for (const std::string_view text : cases) EXPECT_FALSE(parse(text)) << text;
}

TEST(McpJson, BoundsNesting) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse(nested(maxDepth)));
    EXPECT_FALSE(parse(nested(maxDepth + 1)));
    EXPECT_FALSE(parse(std::string(100'000, '{')));
}

TEST(McpJson, LargeObjectKeepsFirstPositionOfRepeatedKey) {
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k3\":\"again\"}";
    const auto value = parse(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->object().size(), 40u);
    EXPECT_EQ(value->object().members()[3].key, "k3");
    EXPECT_EQ(value->object().find("k3")->string(), "again");
}

} // namespace
} // namespace mcp::json

namespace mcp::text {
namespace {

TEST(McpText, ChecksUtf8Strictly) {
    const std::pair<std::string_view, bool> cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC0\x80", false},         // overlong NUL
        {"\xE0\x80\xAF", false},     // overlong slash
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut short
        {"\x80", false},
        {"\xFF", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(isUtf8(bytes), valid) << testing::PrintToString(bytes);
}

TEST(McpText, FindsLineBreaksAndControls) {
    const std::pair<std::string_view, bool> cases[] = {
        {"one line \xC2\xA0 \xE2\x80\xA7 \xC3\xA9", true},
        {"a\nb", false},
        {"tab\t", false},
        {"del\x7F", false},
        {"next\xC2\x85line", false}, // U+0085
        {"c1\xC2\x9F", false},
        {"ls\xE2\x80\xA8", false},
        {"ps\xE2\x80\xA9", false},
    };
    for (const auto& [value, single] : cases)
        EXPECT_EQ(isSingleLine(value), single) << testing::PrintToString(value);
}

TEST(McpText, CountsCodePointsAndSurrogates) {
    EXPECT_EQ(codePoints("a\xC3\xA9\xF0\x9F\x98\x80\xED\xA0\x80"), 4u);
    EXPECT_TRUE(isEncodable("a\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_FALSE(isEncodable("a\xED\xB0\x80"));
}

} // namespace
} // namespace mcp::text
