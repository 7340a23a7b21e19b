#include "congress/parsers.hpp"

#include <gtest/gtest.h>

namespace congress::parsers {
namespace {

std::vector<std::string> bodies(std::string_view input, std::string_view name) {
    std::vector<std::string> found;
    Elements elements{input, name};
    while (const auto element = elements.next()) found.emplace_back(element->body);
    return found;
}

TEST(Elements, FindsElementsOfOneName) {
    EXPECT_EQ(bodies("<members><member>a</member><member id='2'>b</member></members>", "member"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(bodies("<member-info>x</member-info><member/>", "member"), (std::vector<std::string>{""}));
    EXPECT_EQ(bodies("<member>never closed", "member"), (std::vector<std::string>{}));
    // A name fits while its closing tag fits 64 bytes.
    const std::string longest(61, 'a');
    EXPECT_EQ(bodies("<" + longest + ">1</" + longest + ">", longest), (std::vector<std::string>{"1"}));
    const std::string tooLong(62, 'a');
    EXPECT_EQ(bodies("<" + tooLong + ">1</" + tooLong + ">", tooLong), (std::vector<std::string>{}));

    const auto self = first("<bioguideID/>", "bioguideID");
    ASSERT_TRUE(self);
    EXPECT_EQ(self->attributes, "/");
    EXPECT_EQ(self->body, "");
}

TEST(Text, FlattensFragments) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"AT&amp;T &nbsp;Inc.", "AT&T  Inc."},
        {"<b>Apple</b>\n  Inc", "Apple Inc"},
        {"  <td>\n x </td> ", "x"},
        {"<![CDATA[a <b> & c]]>", "a <b> & c"},
        {"Apple <![CDATA[Inc]]>\n Co", "Apple Inc Co"},
        {"<b>x</b><![CDATA[]]> y", "x y"},
        {"&#39;&apos;&quot;&lt;&gt;&copy;", "''\"<>&copy;"},
    };
    for (const auto& [fragment, plain] : cases) EXPECT_EQ(text(fragment), plain) << fragment;
    EXPECT_EQ(text("a <b").error(), base::Error::MalformedResponse);
    EXPECT_EQ(text("<![CDATA[ab").error(), base::Error::MalformedResponse);
}

TEST(Attr, ReadsQuotedValues) {
    EXPECT_EQ(attr(R"( class="x" href="/a/b")", "href"), "/a/b");
    EXPECT_EQ(attr(" href='/a'", "href"), "/a");
    EXPECT_EQ(attr(R"( data-href="/d")", "href"), "/d");
    EXPECT_EQ(attr(" href=/a", "href"), std::nullopt);
    EXPECT_EQ(attr(R"( href="/a)", "href"), std::nullopt);
    EXPECT_EQ(attr(R"( href = "/a")", "href"), std::nullopt);
    const std::string name(63, 'n');
    EXPECT_EQ(attr(" " + name + "='v'", name), "v");
    EXPECT_EQ(attr(" " + name + "n='v'", name + "n"), std::nullopt);
}

TEST(CsrfFromForm, FindsTheHiddenToken) {
    EXPECT_EQ(
        csrfFromForm(R"(<input name="q"><input type="hidden" name="csrfmiddlewaretoken" value="tok3n">)"),
        "tok3n");
    EXPECT_EQ(csrfFromForm(R"(<input name="csrfmiddlewaretoken">)"), std::nullopt);
    EXPECT_EQ(csrfFromForm("<form></form>"), std::nullopt);
}

} // namespace
} // namespace congress::parsers
