// The disclosure fetcher's checks before anything is sent, and its redirect rules.
#include "platform/congress_transport/request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kesto::congress_transport;

constexpr const char* house = "https://disclosures-clerk.house.gov/FinancialDisclosure";
constexpr const char* senateData = "https://efdsearch.senate.gov/search/report/data/";
constexpr const char* form = "start=0&length=100&csrfmiddlewaretoken=abc";

TEST(CongressAllowList, AcceptsOnlyTheOfficialHostsOverHttps) {
    const std::pair<std::string_view, bool> cases[] = {
        {"https://disclosures-clerk.house.gov/public_disc/ptr-pdfs/2026/20033981.pdf", true},
        {"https://clerk.house.gov/xml/lists/MemberData.xml", true},
        {"https://www.senate.gov/general/contact_information/senators_cfm.xml", true},
        {"https://efdsearch.senate.gov/search/", true},
        {"https://EFDSearch.Senate.gov/search/", true},
        {"https://efdsearch.senate.gov:443/search/", true},
        {"https://clerk.house.gov/list#", true},
        {"http://clerk.house.gov/", false},
        {"ftp://clerk.house.gov/", false},
        {"https://user@clerk.house.gov/", false},
        {"https://user:secret@clerk.house.gov/", false},
        {"https://clerk.house.gov:8443/", false},
        {"https://clerk.house.gov/list#top", false},
        {"https://www.clerk.house.gov/", false},
        {"https://clerk.house.gov.example.com/", false},
        {"https://senate.gov/", false},
        {"https://example.com/clerk.house.gov", false},
        {"https:clerk.house.gov", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(CongressURLAllowed(url), allowed) << url;
}

TEST(CongressRequest, RefusesWhatBreaksARule) {
    const std::string longUrl = std::string{house} + "?" + std::string(maxUrlBytes, 'a');
    const std::string longForm(maxFormBytes + 1, 'a');
    const std::string longToken = "csrfmiddlewaretoken=" + std::string(maxCsrfTokenCharacters + 1, 'a');
    const struct {
        const char* method;
        const char* url;
        const char* body;
        const char* referer;
        std::uint64_t token;
        std::string_view why;
    } cases[] = {
        {"PUT", house, nullptr, nullptr, 1, "method"},
        {"get", house, nullptr, nullptr, 1, "lower-case method"},
        {"GETTING", house, nullptr, nullptr, 1, "long method"},
        {nullptr, house, nullptr, nullptr, 1, "no method"},
        {"GET", nullptr, nullptr, nullptr, 1, "no url"},
        {"GET", longUrl.c_str(), nullptr, nullptr, 1, "long url"},
        {"GET", "https://clerk.house.gov/\xFF", nullptr, nullptr, 1, "url not UTF-8"},
        {"GET", "https://example.com/", nullptr, nullptr, 1, "host"},
        {"GET", house, nullptr, nullptr, 0, "token 0"},
        {"GET", house, nullptr, "https://example.com/", 1, "referer host"},
        {"POST", house, longForm.c_str(), nullptr, 1, "long form"},
        {"POST", house, "a=\xFF", nullptr, 1, "form not UTF-8"},
        {"POST", senateData, "start=0", nullptr, 1, "no token"},
        {"POST", "https://efdsearch.senate.gov/search/report/data", "start=0", nullptr, 1,
         "no token, no slash"},
        {"POST", senateData, "csrfmiddlewaretoken=a&csrfmiddlewaretoken=a", nullptr, 1, "two tokens"},
        {"POST", senateData, "csrfmiddlewaretoken=", nullptr, 1, "empty token"},
        {"POST", senateData, longToken.c_str(), nullptr, 1, "257 characters"},
        {"POST", senateData, "csrfmiddlewaretoken=a%0Ab", nullptr, 1, "line feed in token"},
        {"POST", senateData, "csrfmiddlewaretoken=caf%C3%A9", nullptr, 1, "non-ASCII token"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(CheckRequest(c.method, c.url, c.body, c.referer, 0, c.token)) << c.why;
}

TEST(CongressRequest, KeepsWhatIsSent) {
    const std::string longReferer = std::string{house} + "?" + std::string(maxRefererBytes, 'a');
    const auto get =
        CheckRequest("GET", "https://clerk.house.gov:443/x", "ignored", longReferer.c_str(), 1, 9);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->method, Method::get);
    EXPECT_TRUE(get->body.isEmpty());
    // A referer past its bound is dropped, not refused.
    EXPECT_TRUE(get->referer.isEmpty());
    EXPECT_TRUE(get->pdf);

    const auto post = CheckRequest("POST", senateData, "csrfmiddlewaretoken=a%2Bb+c&x=1", house, 0, 9);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->csrfToken, "a+b c");
    EXPECT_EQ(post->body, QByteArray("csrfmiddlewaretoken=a%2Bb+c&x=1"));
    EXPECT_EQ(post->referer, QByteArray(house));
    EXPECT_FALSE(post->pdf);

    const auto other = CheckRequest("POST", "https://efdsearch.senate.gov/search/home/",
                                    "prohibition_agreement=1", nullptr, 0, 9);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->csrfToken);
}

TEST(CongressCsrfToken, DecodesTheFieldAsAFormDoes) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"csrfmiddlewaretoken=abc", "abc"},         {"x&csrfmiddlewaretoken=a%2Bb+c&y=2", "a+b c"},
        {"csrf%6Diddlewaretoken=k", "k"},           {"csrfmiddlewaretoken=100%", "100%"},
        {"csrfmiddlewaretoken=a=b", "a=b"},         {"csrfmiddlewaretoken", std::nullopt},
        {"csrfmiddlewaretokens=abc", std::nullopt},
    };
    for (const auto& [text, token] : cases) EXPECT_EQ(CsrfToken(text), token) << text;
}

Hop hop(Method method, const char* url, std::optional<std::string> csrf = std::nullopt) {
    return {method, QUrl{QString::fromUtf8(url)}, method == Method::post ? QByteArray(form) : QByteArray{},
            csrf};
}

TEST(CongressRedirect, FollowsOnlyWithinTheRules) {
    const Hop search = hop(Method::post, senateData, "abc");
    const Hop page = hop(Method::get, house);
    const struct {
        Hop initial;
        int status;
        const char* location;
        std::string_view refusal;
        Method method;
        bool csrf;
        bool body;
    } cases[] = {
        // The search form: to the same endpoint keeps everything, to a GET drops token and form.
        {search, 307, "/search/report/data/", {}, Method::post, true, true},
        {search, 302, "/search/home/", {}, Method::get, false, false},
        {search, 303, "https://efdsearch.senate.gov/search/report/data/", {}, Method::get, false, false},
        {search, 307, "/search/other/", formRedirectText, {}, false, false},
        {search, 308, "https://www.senate.gov/search/report/data/", formRedirectText, {}, false, false},
        // Anything else never carries the token off the search endpoint.
        {page, 302, "https://clerk.house.gov/x", {}, Method::get, false, false},
        {page, 301, "/other", {}, Method::get, false, false},
        // Off the allowed hosts, or down to plain HTTP.
        {page, 302, "https://example.com/", redirectOutsideText, {}, false, false},
        {page, 302, "http://disclosures-clerk.house.gov/", redirectOutsideText, {}, false, false},
        {search, 307, "https://example.com/search/report/data/", redirectOutsideText, {}, false, false},
        {page, 302, "https://clerk.house.gov/#part", redirectOutsideText, {}, false, false},
    };
    for (const auto& c : cases) {
        const Redirect redirect =
            FollowRedirect(c.initial, c.initial, c.status, QUrl{QString::fromUtf8(c.location)});
        EXPECT_EQ(redirect.refusal, c.refusal) << c.location;
        if (!c.refusal.empty()) continue;
        ASSERT_TRUE(redirect.next) << c.location;
        EXPECT_EQ(redirect.next->method, c.method) << c.location;
        EXPECT_EQ(redirect.next->csrfToken.has_value(), c.csrf) << c.location;
        EXPECT_EQ(!redirect.next->body.isEmpty(), c.body) << c.location;
    }
}

TEST(CongressRedirect, KeepsThePostOnlyWhereTheStatusKeepsIt) {
    const std::pair<int, Method> cases[] = {
        {301, Method::get}, {302, Method::get}, {303, Method::get}, {307, Method::post}, {308, Method::post},
    };
    for (const auto& [status, method] : cases)
        EXPECT_EQ(RedirectedMethod(status, Method::post), method) << status;
    EXPECT_EQ(RedirectedMethod(307, Method::get), Method::get);
}

} // namespace
