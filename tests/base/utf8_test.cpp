#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(Utf8, ValidatesWellFormedText) {
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x88", true},
        {"\xC3", false},             // truncated sequence
        {"\xC0\xAF", false},         // overlong slash
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\x80", false},             // stray continuation byte
        {"a\0b"sv, true},            // NUL is a valid character
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(base::utf8::valid(text), valid) << text;
}

TEST(Utf8, CutsOnlyAtCharacterBoundaries) {
    const std::string_view text = "ab\xE2\x82\xAC"
                                  "cd"; // a b € c d
    const std::pair<std::size_t, std::string_view> cases[] = {
        {0, ""}, {2, "ab"}, {3, "ab"}, {4, "ab"}, {5, "ab\xE2\x82\xAC"}, {100, text},
    };
    for (const auto& [limit, expected] : cases) EXPECT_EQ(base::utf8::cut(text, limit), expected) << limit;
}

TEST(Utf8, CopyTerminatedFitsTheBuffer) {
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(base::utf8::copyTerminated("ab\xE2\x82\xAC", buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(base::utf8::copyTerminated("abc", buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(base::utf8::copyTerminated("abc", nullptr, 0), 0u);
}

} // namespace
