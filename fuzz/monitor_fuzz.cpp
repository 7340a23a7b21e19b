// Market monitor replies, the reader chosen by the first byte: the news search, the crypto RSS
// feed, the Treasury curve CSV and one series' CSV. Every refusal is named; headlines keep their
// stated form; curve rows run oldest first, a series' rows hold only its tenor, and yields are
// finite.
#include "base/utf8.hpp"
#include "check.hpp"
#include "market/market_content.hpp"

#include <cmath>

namespace {

namespace content = market::market_content;

void checkFeed(const base::Result<content::NewsFeed>& feed) {
    fuzz::namedIfFailed(feed);
    if (!feed) return;
    std::int64_t newest = INT64_MAX;
    for (const content::NewsItem& item : feed->items) {
        fuzz::require(!item.title.empty() && base::utf8::valid(item.title) && !item.title.contains('\0'),
                      "a headline title out of its form");
        fuzz::require(item.title.front() != ' ' && item.title.back() != ' ', "a headline title not trimmed");
        fuzz::require(content::httpLink(item.link), "a headline link that is no http link");
        if (item.time != 0) {
            fuzz::require(item.time <= newest, "headlines not newest first");
            newest = item.time;
        }
    }
}

void checkRows(const std::vector<content::CurveRow>& rows, std::optional<std::size_t> tenor) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) fuzz::require(rows[i - 1].date <= rows[i].date, "curve rows not oldest first");
        for (std::size_t t = 0; t < content::tenorCount; ++t) {
            const std::optional<double>& yield = rows[i].yields[t];
            if (!yield) continue;
            fuzz::require(std::isfinite(*yield), "a yield that is not finite");
            fuzz::require(!tenor || *tenor == t, "a series row holding another tenor");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body = fuzz::text(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        checkFeed(content::parseNews(body));
        break;
    case 1:
        checkFeed(content::parseRss(body));
        break;
    case 2:
        checkRows(content::readTreasuryCsv(body), std::nullopt);
        break;
    default: {
        const std::size_t tenor = data[0] / 4 % content::tenorCount;
        checkRows(content::readFredCsv(body, tenor), tenor);
        break;
    }
    }
    return 0;
}
