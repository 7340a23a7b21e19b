#include "base/ascii.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

namespace ascii = base::ascii;
using namespace std::string_view_literals;

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(ascii::upperCopy("ab-Z9 caf\xC3\xA9"), "AB-Z9 CAF\xC3\xA9");
    EXPECT_EQ(ascii::lowerCopy("AB-z9 CAF\xC3\x89"), "ab-z9 caf\xC3\x89");
    EXPECT_EQ(ascii::upper('@'), '@');
    EXPECT_EQ(ascii::lower('['), '[');
}

TEST(Ascii, ComparesIgnoringCase) {
    struct Case {
        std::string_view a, b;
        bool equal, startsWith, contains;
    };
    const Case cases[] = {
        {"Layout 1", "LAYOUT 1", true, true, true},
        {"", "", true, true, true},
        {"abc", "", false, true, true},
        {"abc", "ABCD", false, false, false},
        {"aapl us", "US", false, false, true},
        {"\xC3\xA9", "\xC3\x89", false, false, false}, // é and É are not folded
        {"[x]", "{X}", false, false, false},           // bytes next to the letters stay apart
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ascii::equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(ascii::startsWithIgnoringCase(c.a, c.b), c.startsWith) << c.a << " / " << c.b;
        EXPECT_EQ(ascii::containsIgnoringCase(c.a, c.b), c.contains) << c.a << " / " << c.b;
    }
}

TEST(Ascii, TrimsTheGivenBlanks) {
    struct Case {
        std::string_view text, set, expected;
    };
    const Case cases[] = {
        {" \t\r\nAAPL US\r\n", ascii::blanks, "AAPL US"},
        {"\r value \t", ascii::spaceOrTab, "\r value"},
        {"\v x \f", ascii::blanks, "\v x \f"},
        {"--a-b--", "-", "a-b"},
        {"", ascii::blanks, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii::trim(c.text, c.set), c.expected) << c.text;

    const std::string_view blank = "abc   "sv.substr(3);
    const std::string_view trimmed = ascii::trim(blank);
    EXPECT_TRUE(trimmed.empty());
    EXPECT_EQ(trimmed.data(), blank.data() + blank.size()); // the empty view stays where the text ended
}

TEST(Ascii, SplitsTokensOnBlanks) {
    ascii::Tokens tokens{" AAPL\tUS \r\nEquity "};
    EXPECT_EQ(tokens.next(), "AAPL");
    EXPECT_EQ(tokens.next(), "US");
    EXPECT_EQ(tokens.next(), "Equity");
    EXPECT_EQ(tokens.next(), "");
}

} // namespace
