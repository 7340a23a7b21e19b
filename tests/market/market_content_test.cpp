#include "market/market_content.hpp"

#include "base/files.hpp"
#include "market/market_types.hpp"
#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace market::market_content {
namespace {

using market::testing::FailsWith;
using market::testing::HoldsValue;
using securities::BuiltinSecurities;
using securities::SecurityClass;
using securities::Symbol;

std::int64_t date(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
    return market_types::dateTimestamp(year, month, day).value();
}

TEST(MonitorUrls, EncodeTheQuery) {
    const Symbol gspc{"SPX", "^GSPC", std::nullopt, "S&P 500", "S&P 500", 1, SecurityClass::index};
    const Symbol govt{"US10Y", "", std::nullopt, "US 10Y", "US 10Y", 1, SecurityClass::govt};
    const Symbol plain{"ACME CORP", "", std::nullopt, "Acme", "Acme", 1, SecurityClass::equity};
    const Symbol bitcoin{"BTCUSD", "BTC-USD", "BTC", "Bitcoin", "Bitcoin", 1, SecurityClass::crypto};
    const std::string search = "https://query2.finance.yahoo.com/v1/finance/search?q=";
    const std::string tail = "&quotesCount=0&newsCount=25&listsCount=0";
    EXPECT_THAT(newsUrl(&gspc), HoldsValue(search + "%5EGSPC" + tail));
    EXPECT_THAT(newsUrl(&govt), HoldsValue(search + "%5ETNX" + tail));
    EXPECT_THAT(newsUrl(nullptr), HoldsValue(search + "stock%20market" + tail));
    EXPECT_THAT(newsUrl(&plain), HoldsValue(search + "ACME%20CORP" + tail));
    EXPECT_THAT(newsUrl(&bitcoin),
                HoldsValue(std::string{"https://www.coindesk.com/arc/outboundfeeds/rss/"}));

    const std::string tildes(700, '~'); // each one is written as %7E
    const Symbol huge{"X", tildes, std::nullopt, "X", "X", 1, SecurityClass::equity};
    EXPECT_THAT(newsUrl(&huge), FailsWith(Error::NoSpaceLeft));
}

TEST(MonitorUrls, NameTheCurveSources) {
    EXPECT_THAT(
        treasuryUrl(2023),
        HoldsValue(std::string{"https://home.treasury.gov/resource-center/data-chart-center/interest-rates/"
                               "daily-treasury-rates.csv/2023/all?type=daily_treasury_yield_curve&"
                               "field_tdr_date_value=2023&_format=csv"}));
    EXPECT_THAT(treasuryUrl(1989), FailsWith(Error::UnsupportedRoute));
    EXPECT_THAT(treasuryUrl(10000), FailsWith(Error::UnsupportedRoute));
    EXPECT_THAT(fredUrl(8),
                HoldsValue(std::string{"https://fred.stlouisfed.org/graph/fredgraph.csv?id=DGS10"}));
    EXPECT_THAT(fredUrl(tenorCount), FailsWith(Error::UnsupportedRoute));
}

TEST(HttpLink, AcceptsOnlyWellFormedHttpUrls) {
    const std::pair<std::string_view, bool> cases[] = {
        {"https://example.com/a/b?c=d#e", true},
        {"http://user:pw@example.com:8080/", true},
        {"https://[2001:db8::1]:443/x", true},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"HTTPS://example.com/", false},
        {"https:///path", false},
        {"https://", false},
        {"https://exa mple.com", false},
        {"https://example.com:99999/", false},
        {"https://example.com:/", false},
        {"https://example.com]/", false},
        {"https://[::1/", false},
        {"1https://example.com", false},
        {"https:example.com", false},
        {"https://example.com/\x7f", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(httpLink(text), valid) << text;
    EXPECT_TRUE(httpLink("https://" + std::string(254, 'a')));
    EXPECT_FALSE(httpLink("https://" + std::string(255, 'a')));
}

TEST(XmlText, RemovesCdataThenDecodesEntitiesOnce) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<![CDATA[A &amp; B]]>", "A & B"},
        {"  &lt;b&gt; &quot;x&quot; &#39;y&apos;  ", "<b> \"x\" 'y'"},
        {"&amp;lt;", "&lt;"},
        {"&#38; & &nbsp;", "&#38; & &nbsp;"},
        {"<![CDATA[open", "<![CDATA[open"},
    };
    for (const auto& [raw, text] : cases) EXPECT_EQ(xmlText(raw), text) << raw;
}

TEST(XmlTag, FindsTheFirstElementOnly) {
    EXPECT_EQ(tag("<title> A </title>", "title"), "A");
    EXPECT_EQ(tag("<link rel=\"x\">u</link>", "link"), "u");
    EXPECT_EQ(tag("<dc:creator>Jo</dc:creator>", "dc:creator"), "Jo");
    EXPECT_EQ(tag("<titles>x</titles><title>y</title>", "title"), std::nullopt); // the first match decides
    EXPECT_EQ(tag("<title/>", "title"), std::nullopt);
    EXPECT_EQ(tag("<title>open", "title"), std::nullopt);
    EXPECT_EQ(tag("<a>x</a>", std::string(61, 'a')), std::nullopt);
}

TEST(RssTime, ReadsTheDateForms) {
    const std::int64_t june3 = date(2025, 6, 3);
    const std::pair<std::string_view, std::int64_t> cases[] = {
        {"Tue, 03 Jun 2025 14:05:00 +0200", june3 + 12 * 3600 + 5 * 60},
        {"Tue, 3 jun 2025 14:05:00 GMT", june3 + 14 * 3600 + 5 * 60},
        {"Tue, 03 Jun 2025 14:05:00", june3 + 14 * 3600 + 5 * 60},
        {"Tue, 03 Jun 2025 14:05:00 -0130", june3 + 15 * 3600 + 35 * 60},
        {"Tue, 03 Jun 2025 14:05 +0200", 0},
        {"Tue, 31 Jun 2025 14:05:00 +0200", 0},
        {"Tue, 03 Jun 2025 24:05:00 +0200", 0},
        {"Tue, 03 Jun 2025 14:05:00 +2400", 0},
        {"Tue, 03 Jun 2025 14:05:00 EST", 0},
        {"Tue, 03 Jun 2025 14:05:00 +0200 x", 0},
        {"", 0},
    };
    for (const auto& [text, time] : cases) EXPECT_EQ(rssTime(text), time) << text;
}

TEST(NewsSearch, KeepsValidHeadlinesNewestFirst) {
    const std::string body = R"({"news":[
        {"title":" Old ","link":"https://a.example/1","publisher":"P","providerPublishTime":100,"relatedTickers":["AAPL","",3]},
        {"title":"New","link":"https://a.example/2","providerPublishTime":200},
        {"title":"Same time, later in the feed","link":"https://a.example/3","providerPublishTime":100},
        {"title":"","link":"https://a.example/4"},
        {"title":"Bad link","link":"javascript:x"},
        {"title":"No time","link":"https://a.example/5","providerPublishTime":"300","publisher":7},
        "not an object"]})";
    const auto feed = parseNews(body);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->label, "Yahoo");
    ASSERT_EQ(feed->items.size(), 4u);
    EXPECT_EQ(feed->items[0].title, "New");
    EXPECT_EQ(feed->items[1].title, "Old");
    EXPECT_EQ(feed->items[1].publisher, "P");
    EXPECT_EQ(feed->items[1].relatedTickers, std::vector<std::string>{"AAPL"});
    EXPECT_EQ(feed->items[2].title, "Same time, later in the feed");
    EXPECT_EQ(feed->items[3].time, 0);
    EXPECT_EQ(feed->items[3].publisher, "");

    EXPECT_THAT(parseNews(R"({"news":{}})"), FailsWith(Error::MalformedResponse));
    EXPECT_THAT(parseNews(R"([])"), FailsWith(Error::MalformedResponse));
    EXPECT_THAT(parseNews(R"({"news":[)"), FailsWith(Error::UnexpectedEndOfInput));
}

TEST(CryptoFeed, ReadsItemsAndRejectsAnUnclosedOne) {
    const std::string body = R"(<rss><channel><title>Feed</title>
        <item><title><![CDATA[Bitcoin &amp; ether]]></title><link>https://c.example/1</link>
          <dc:creator>Ann</dc:creator><pubDate>Tue, 03 Jun 2025 14:05:00 +0200</pubDate></item>
        <item><title>No link</title></item>
        <item><title>Second</title><link>https://c.example/2</link><dc:creator/></item>
        </channel></rss>)";
    const auto feed = parseRss(body);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->label, "CoinDesk");
    ASSERT_EQ(feed->items.size(), 2u);
    EXPECT_EQ(feed->items[0].title, "Bitcoin & ether");
    EXPECT_EQ(feed->items[0].publisher, "CoinDesk \u00B7 Ann");
    EXPECT_EQ(feed->items[0].time, date(2025, 6, 3) + 12 * 3600 + 5 * 60);
    EXPECT_EQ(feed->items[1].publisher, "CoinDesk");
    EXPECT_EQ(feed->items[1].time, 0);

    EXPECT_THAT(parseRss("<rss><item><title>x</title></rss>"), FailsWith(Error::MalformedResponse));
    EXPECT_THAT(parseRss("<html></html>"), FailsWith(Error::MalformedResponse));
    EXPECT_THAT(parseRss(std::string("<rss>\0</rss>", 12)), FailsWith(Error::MalformedResponse));
}

TEST(CryptoFeed, NarrowsToTheSecurityUnlessNothingMatches) {
    const auto feed = [] {
        NewsFeed result;
        for (std::string_view title : {"Bitcoin rallies", "ETH upgrade", "Markets calm", "btc miners"})
            result.items.push_back({std::string{title}, "", "https://x.example", 0, {}});
        return result;
    };
    const auto terms = relevanceTerms(BuiltinSecurities[4]); // BTCUSD
    EXPECT_EQ(terms, (std::array<std::string, 2>{"BTC", "Bitcoin"}));
    NewsFeed narrowed = feed();
    narrowed.retainRelevant(terms[0], terms[1]);
    ASSERT_EQ(narrowed.items.size(), 2u);
    EXPECT_EQ(narrowed.items[1].title, "btc miners");

    NewsFeed whole = feed();
    whole.retainRelevant("DOGE", "Dogecoin");
    EXPECT_EQ(whole.items.size(), 4u);

    const Symbol venue{"ACME", "", "xyz:ACMEUSDT", "Acme", "Acme Corp/Inc", 1, SecurityClass::equity};
    EXPECT_EQ(relevanceTerms(venue), (std::array<std::string, 2>{"ACME", "Acme"}));
}

TEST(CurveCsv, ReadsTreasuryColumnsByName) {
    const std::string body = "Date,\"1 Mo\",\"2 Mo\",\"10 Yr\"\r\n"
                             "01/03/2023,4.17,4.3,3.79\r\n"
                             "\r\n"
                             "01/02/2023,,,\n"
                             "not a date,1,1,1\n"
                             "12/30/2022,4.12,N/A,3.88\n";
    const std::vector<CurveRow> rows = readTreasuryCsv(body);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].date, date(2022, 12, 30));
    EXPECT_EQ(rows[0].yields[0], 4.12);
    EXPECT_EQ(rows[0].yields[8], 3.88);
    EXPECT_FALSE(rows[0].yields[1]);
    EXPECT_EQ(rows[1].yields[8], 3.79);

    EXPECT_TRUE(readTreasuryCsv("DATE,\"10 Yr\"\n01/03/2023,3.79\n").empty());
    EXPECT_TRUE(readTreasuryCsv("Date,\"2 Mo\"\n01/03/2023,3.79\n").empty());
    std::string wide = "Date";
    for (int i = 0; i < 64; ++i) wide += ",\"10 Yr\"";
    EXPECT_TRUE(readTreasuryCsv(wide + "\n01/03/2023,3.79\n").empty());
}

TEST(CurveCsv, ReadsOneFredSeries) {
    const std::vector<CurveRow> rows =
        readFredCsv("DATE,DGS10\n2024-10-08,4.04\n2024-10-07,4.03\n2024-10-09,.\n2024-10-07,9\n", 8);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].date, date(2024, 10, 7));
    EXPECT_EQ(rows[0].yields[8], 4.03); // the first of one day's observations
    EXPECT_FALSE(rows[0].yields[0]);
    EXPECT_TRUE(readFredCsv("when,DGS10\n2024-10-08,4.04\n", 8).empty());
    EXPECT_TRUE(readFredCsv("observation_date,DGS10\n", 8).empty());
}

// ---- The sources' replies, from the fixtures ----------------------------------------------------

class MonitorSamples : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path{QIV_FIXTURES_DIR} / "monitors";
        if (!std::filesystem::is_directory(folder_)) FAIL() << "missing fixtures at " << folder_;
    }
    std::string read(std::string_view name) const {
        const auto text = base::files::readRegular(folder_ / name, 1 << 22);
        EXPECT_TRUE(text) << name;
        return text.value_or("");
    }

private:
    std::filesystem::path folder_;
};

TEST_F(MonitorSamples, ReadsTheNewsSearches) {
    const auto apple = parseNews(read("news_search_aapl.json"));
    ASSERT_TRUE(apple);
    ASSERT_EQ(apple->items.size(), 4u);
    EXPECT_EQ(apple->items.back().title,
              "Handset maker widens its share buyback after a record holiday quarter");
    EXPECT_EQ(apple->items.back().publisher, "Fixture Wire");
    EXPECT_EQ(apple->items.back().time, 1740442800);
    EXPECT_EQ(apple->items.back().relatedTickers, std::vector<std::string>{"AAPL"});
    EXPECT_TRUE(std::is_sorted(apple->items.begin(), apple->items.end(),
                               [](const NewsItem& a, const NewsItem& b) { return a.time > b.time; }));
    const auto index = parseNews(read("news_search_qqq.json"));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->items.size(), 4u);
}

TEST_F(MonitorSamples, ReadsTheCryptoFeed) {
    const auto feed = parseRss(read("crypto_news_rss.xml"));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->items.size(), 3u);
    const NewsItem& first = feed->items[0];
    EXPECT_EQ(first.title, "Stablecoin issuers freeze a wallet linked to an exchange breach");
    EXPECT_EQ(first.publisher, "CoinDesk \u00B7 Markets desk");
    EXPECT_EQ(first.time, date(2026, 9, 25) + 14 * 3600 + 41 * 60 + 53);
    EXPECT_TRUE(first.link.starts_with("https://www.coindesk.com/markets/2026/09/25/"));
}

TEST_F(MonitorSamples, ReadsTheCurveFiles) {
    const std::vector<CurveRow> recent = readTreasuryCsv(read("treasury_2023.csv"));
    ASSERT_FALSE(recent.empty());
    EXPECT_TRUE(
        std::is_sorted(recent.begin(), recent.end(), [](auto& a, auto& b) { return a.date < b.date; }));
    const CurveRow& last = recent.back();
    EXPECT_EQ(last.date, date(2023, 9, 1));
    EXPECT_EQ(last.yields, (std::array<std::optional<double>, tenorCount>{5.51, 5.53, 5.47, 5.36, 4.87, 4.57,
                                                                          4.29, 4.27, 4.18, 4.48, 4.29}));

    // 2000 had no one-month bill.
    const std::vector<CurveRow> old = readTreasuryCsv(read("treasury_2000.csv"));
    ASSERT_FALSE(old.empty());
    EXPECT_EQ(old.back().date, date(2000, 12, 29));
    EXPECT_FALSE(old.back().yields[0]);
    EXPECT_EQ(old.back().yields[1], 5.89);

    const std::vector<CurveRow> tenYear = readFredCsv(read("fred_DGS10.csv"), 8);
    ASSERT_FALSE(tenYear.empty());
    EXPECT_EQ(tenYear.front().date, date(2024, 10, 7));
    EXPECT_EQ(tenYear.front().yields[8], 4.03);
    const std::vector<CurveRow> oneMonth = readFredCsv(read("fred_DGS1MO.csv"), 0);
    ASSERT_FALSE(oneMonth.empty());
    EXPECT_EQ(oneMonth.back().date, date(2026, 4, 17));
}

} // namespace
} // namespace market::market_content
