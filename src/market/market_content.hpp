// The market monitors' outside sources: a finance news search (JSON), a crypto publisher's RSS
// feed, the Treasury's daily par yield-curve CSV and an economic-data service's per-series CSV.
// Here are their request URLs and their readers; all of it is pure apart from allocation.
#pragma once

#include "base/result.hpp"
#include "market/securities.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace market::market_content {

using base::Error;
using base::Result;

// URLs must fit 2048 bytes with a terminating zero byte.
inline constexpr std::size_t maxUrlBytes = 2047;

struct NewsItem {
    std::string title; // trimmed, non-empty, valid UTF-8 without zero bytes
    std::string publisher;
    std::string link;      // passed httpLink
    std::int64_t time = 0; // Unix seconds of publication, 0 when unknown
    std::vector<std::string> relatedTickers;

    friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

struct NewsFeed {
    std::vector<NewsItem> items; // newest first
    std::string label;           // "Yahoo" or "CoinDesk"

    // Keeps the headlines whose title holds a non-empty term, ignoring ASCII case; when none
    // does, the feed stays whole.
    void retainRelevant(std::string_view first, std::string_view second);
};

inline constexpr std::size_t tenorCount = 11;

struct YieldTenor {
    std::string_view label;
    std::string_view treasuryColumn;
    std::string_view fredSeries;
};

inline constexpr std::array<YieldTenor, tenorCount> yieldTenors = {{
    {"1M", "1 Mo", "DGS1MO"},
    {"3M", "3 Mo", "DGS3MO"},
    {"6M", "6 Mo", "DGS6MO"},
    {"1Y", "1 Yr", "DGS1"},
    {"2Y", "2 Yr", "DGS2"},
    {"3Y", "3 Yr", "DGS3"},
    {"5Y", "5 Yr", "DGS5"},
    {"7Y", "7 Yr", "DGS7"},
    {"10Y", "10 Yr", "DGS10"},
    {"20Y", "20 Yr", "DGS20"},
    {"30Y", "30 Yr", "DGS30"},
}};

// One day's curve: yields in percent by tenor index.
struct CurveRow {
    std::int64_t date = 0; // 00:00 UTC of the observation day
    std::array<std::optional<double>, tenorCount> yields{};

    friend bool operator==(const CurveRow&, const CurveRow&) = default;
};

// ---- Requests ------------------------------------------------------------------------------------

// The news search for a security (top news without one); a crypto security gets the crypto feed.
// `NoSpaceLeft`.
Result<std::string> newsUrl(const securities::Symbol* security);
Result<std::string> cryptoNewsUrl();
// One calendar year of daily Treasury curves; `UnsupportedRoute` outside 1990..9999.
Result<std::string> treasuryUrl(int year);
// One tenor's daily series; `UnsupportedRoute` for a tenor index beyond the table.
Result<std::string> fredUrl(std::size_t tenor);

// ---- Readers -------------------------------------------------------------------------------------

// {"news": [...]}: `MalformedResponse`, the JSON reader's errors; invalid items are skipped.
Result<NewsFeed> parseNews(std::string_view body);
// An RSS 2.0 document: `MalformedResponse` for something else or an unclosed item.
Result<NewsFeed> parseRss(std::string_view body);

// The raw content of the first element with that name, trimmed; none when it is missing, empty
// (<name/>) or unclosed.
std::optional<std::string_view> tag(std::string_view xml, std::string_view name);
// CDATA markers removed, the six named and apostrophe entities decoded once, trimmed.
std::string xmlText(std::string_view raw);
// An absolute http or https URL with a well-formed authority.
bool httpLink(std::string_view text);
// An RSS pubDate ("Tue, 03 Jun 2025 14:05:00 +0200") as Unix seconds, 0 when it does not parse.
std::int64_t rssTime(std::string_view text);

// The two relevance terms of a security: its contract (or key) without a venue prefix and a
// trailing USDT or USD, and its short name up to the first space or "/".
std::array<std::string, 2> relevanceTerms(const securities::Symbol& security);

// The rows of one year's Treasury CSV, oldest first; none when the reply is unusable.
std::vector<CurveRow> readTreasuryCsv(std::string_view body);
// The rows of one tenor's series CSV, oldest first, each holding only that tenor; none when the
// reply is unusable.
std::vector<CurveRow> readFredCsv(std::string_view body, std::size_t tenor);

} // namespace market::market_content
