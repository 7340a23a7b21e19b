#include "market/market_content.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "market/endpoints.hpp"
#include "market/market_types.hpp"
#include "json/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace market::market_content {
namespace {

constexpr std::int64_t maxPublishTime = 253402300799;
// "</" + name + ">" and a zero byte fit the reader's 64-byte tag buffer.
constexpr std::size_t maxTagName = 60;
constexpr std::size_t maxHeaderColumns = 63;

using base::ascii::trim;

bool cleanText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && base::utf8::valid(text);
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

Result<std::string> fitUrl(std::string url) {
    if (url.size() > maxUrlBytes) return base::fail(Error::NoSpaceLeft);
    return url;
}

void appendEncoded(std::string& out, std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_') {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
}

// A whole field as a decimal number.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> digits(std::string_view text, std::size_t maxLength = 9) {
    if (text.empty() || text.size() > maxLength) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// Lines split on CR or LF, empty ones skipped; fields split on "," and trimmed of blanks and quotes.
template <typename Visit>
void csvLines(std::string_view body, Visit&& visit) {
    std::vector<std::string_view> fields;
    while (!body.empty()) {
        const std::size_t end = std::min(body.find_first_of("\r\n"), body.size());
        const std::string_view line = body.substr(0, end);
        body.remove_prefix(std::min(end + 1, body.size()));
        if (line.empty()) continue;
        fields.clear();
        std::string_view rest = line;
        while (true) {
            const std::size_t comma = rest.find(',');
            fields.push_back(trim(rest.substr(0, comma), " \t\r\""));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (!visit(fields)) return;
    }
}

void sortByDate(std::vector<CurveRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CurveRow& a, const CurveRow& b) { return a.date < b.date; });
}

void sortNewestFirst(std::vector<NewsItem>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const NewsItem& a, const NewsItem& b) { return a.time > b.time; });
}

std::optional<std::uint8_t> monthNumber(std::string_view name) {
    constexpr std::string_view months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
    for (std::size_t i = 0; i < std::size(months); ++i)
        if (base::ascii::equalsIgnoringCase(name, months[i])) return static_cast<std::uint8_t>(i + 1);
    return std::nullopt;
}

// Seconds east of UTC: "+0200", "-0530", "GMT" or "UTC".
std::optional<std::int64_t> zoneOffset(std::string_view zone) {
    if (base::ascii::equalsIgnoringCase(zone, "GMT") || base::ascii::equalsIgnoringCase(zone, "UTC"))
        return 0;
    if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
    const auto hours = digits(zone.substr(1, 2));
    const auto minutes = digits(zone.substr(3, 2));
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const std::int64_t offset = *hours * 3600 + *minutes * 60;
    return zone[0] == '-' ? -offset : offset;
}

} // namespace

// ---- Requests ------------------------------------------------------------------------------------

Result<std::string> newsUrl(const securities::Symbol* security) try {
    if (security && security->securityClass == securities::SecurityClass::crypto) return cryptoNewsUrl();
    std::string_view query = "stock market";
    if (security) {
        if (!security->alias.empty())
            query = security->alias;
        else if (security->securityClass == securities::SecurityClass::govt)
            query = "^TNX";
        else
            query = security->key;
    }
    std::string url{endpoints::newsSearch};
    url += "/v1/finance/search?q=";
    appendEncoded(url, query);
    url += "&quotesCount=0&newsCount=25&listsCount=0";
    return fitUrl(std::move(url));
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Result<std::string> cryptoNewsUrl() {
    return fitUrl(std::string{endpoints::cryptoNews} + "/arc/outboundfeeds/rss/");
}

Result<std::string> treasuryUrl(int year) {
    if (year < 1990 || year > 9999) return base::fail(Error::UnsupportedRoute);
    const std::string y = std::to_string(year);
    return fitUrl(std::string{endpoints::treasury} +
                  "/resource-center/data-chart-center/interest-rates/daily-treasury-rates.csv/" + y +
                  "/all?type=daily_treasury_yield_curve&field_tdr_date_value=" + y + "&_format=csv");
}

Result<std::string> fredUrl(std::size_t tenor) {
    if (tenor >= tenorCount) return base::fail(Error::UnsupportedRoute);
    const std::string_view series = yieldTenors[tenor].fredSeries;
    const bool valid = !series.empty() && series.size() <= 64 &&
                       std::all_of(series.begin(), series.end(),
                                   [](char c) { return isAlpha(c) || isDigit(c) || c == '_'; });
    if (!valid) return base::fail(Error::UnsupportedRoute);
    return fitUrl(std::string{endpoints::economicData} + "/graph/fredgraph.csv?id=" + std::string{series});
}

// ---- Text helpers --------------------------------------------------------------------------------

std::optional<std::string_view> tag(std::string_view xml, std::string_view name) {
    if (name.empty() || name.size() > maxTagName) return std::nullopt;
    const std::string open = "<" + std::string{name};
    const std::size_t at = xml.find(open);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t after = at + open.size();
    if (after >= xml.size() || (xml[after] != ' ' && xml[after] != '\t' && xml[after] != '>'))
        return std::nullopt;
    const std::size_t close = xml.find('>', after);
    if (close == std::string_view::npos || xml[close - 1] == '/') return std::nullopt;
    const std::size_t end = xml.find("</" + std::string{name} + ">", close + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return trim(xml.substr(close + 1, end - close - 1));
}

std::string xmlText(std::string_view raw) {
    constexpr std::string_view cdataOpen = "<![CDATA[";
    constexpr std::string_view cdataClose = "]]>";
    if (raw.size() >= cdataOpen.size() + cdataClose.size() && raw.starts_with(cdataOpen) &&
        raw.ends_with(cdataClose))
        raw = raw.substr(cdataOpen.size(), raw.size() - cdataOpen.size() - cdataClose.size());

    struct Entity {
        std::string_view text;
        char character;
    };
    constexpr Entity entities[] = {{"&lt;", '<'},   {"&gt;", '>'},    {"&quot;", '"'},
                                   {"&#39;", '\''}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '&') {
            const auto entity = std::find_if(std::begin(entities), std::end(entities), [&](const Entity& e) {
                return raw.substr(i).starts_with(e.text);
            });
            if (entity != std::end(entities)) {
                decoded += entity->character;
                i += entity->text.size();
                continue;
            }
        }
        decoded += raw[i++];
    }
    return std::string{trim(decoded)};
}

bool httpLink(std::string_view text) {
    if (!base::utf8::valid(text)) return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte == 0x7F) return false;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return false;
    const std::string_view scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }))
        return false;
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));

    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    std::string_view port;
    bool hasPort = false;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            hasPort = true;
            port = after.substr(1);
        }
    } else {
        if (authority.find(']') != std::string_view::npos) return false;
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            hasPort = true;
            port = authority.substr(portColon + 1);
        }
    }
    if (hasPort) {
        const auto value = digits(port, 5);
        if (!value || *value > 65535) return false;
    }
    if (host.empty() || host.size() > 254) return false;
    return scheme == "http" || scheme == "https";
}

std::int64_t rssTime(std::string_view text) {
    if (const std::size_t comma = text.find(','); comma != std::string_view::npos)
        text.remove_prefix(comma + 1);
    base::ascii::Tokens tokens{text};
    std::array<std::string_view, 6> parts{};
    std::size_t count = 0;
    while (count < parts.size()) {
        const std::string_view token = tokens.next();
        if (token.empty()) break;
        parts[count++] = token;
    }
    if (count < 4 || count > 5) return 0;
    const auto day = digits(parts[0], 2);
    const auto month = monthNumber(parts[1]);
    const auto year = digits(parts[2], 4);
    if (!day || !month || !year) return 0;
    const auto date = market_types::dateTimestamp(static_cast<std::uint16_t>(*year), *month,
                                                  static_cast<std::uint8_t>(*day));
    if (!date) return 0;
    const std::string_view clock = parts[3];
    if (clock.size() != 8 || clock[2] != ':' || clock[5] != ':') return 0;
    const auto hours = digits(clock.substr(0, 2));
    const auto minutes = digits(clock.substr(3, 2));
    const auto seconds = digits(clock.substr(6, 2));
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) return 0;
    const auto offset = count == 5 ? zoneOffset(parts[4]) : std::optional<std::int64_t>{0};
    if (!offset) return 0;
    return *date + std::int64_t{*hours} * 3600 + std::int64_t{*minutes} * 60 + *seconds - *offset;
}

std::array<std::string, 2> relevanceTerms(const securities::Symbol& security) {
    std::string_view first = security.contract.value_or(security.key);
    if (const std::size_t colon = first.find(':'); colon != std::string_view::npos)
        first.remove_prefix(colon + 1);
    if (first.ends_with("USDT"))
        first.remove_suffix(4);
    else if (first.ends_with("USD"))
        first.remove_suffix(3);
    const std::string_view name = security.shortName;
    const std::string_view second = name.substr(0, name.find_first_of(" /"));
    return {std::string{first}, std::string{second}};
}

void NewsFeed::retainRelevant(std::string_view first, std::string_view second) {
    const auto relevant = [&](const NewsItem& item) {
        return (!first.empty() && base::ascii::containsIgnoringCase(item.title, first)) ||
               (!second.empty() && base::ascii::containsIgnoringCase(item.title, second));
    };
    if (std::none_of(items.begin(), items.end(), relevant)) return;
    std::erase_if(items, [&](const NewsItem& item) { return !relevant(item); });
}

// ---- Readers -------------------------------------------------------------------------------------

Result<NewsFeed> parseNews(std::string_view body) try {
    const json::Value root = TRY(json::parse(body));
    const json::Value* news = root.isObject() ? root.find("news") : nullptr;
    const json::Array* list = news ? news->asArray() : nullptr;
    if (!list) return base::fail(Error::MalformedResponse);

    NewsFeed feed;
    feed.label = "Yahoo";
    for (const json::Value& entry : *list) {
        if (!entry.isObject()) continue;
        const json::Value* title = entry.find("title");
        const json::Value* link = entry.find("link");
        const std::string_view titleText =
            title && title->asString() ? trim(*title->asString()) : std::string_view{};
        if (titleText.empty() || !cleanText(titleText) || !link || !link->asString() ||
            !httpLink(*link->asString()))
            continue;
        NewsItem item;
        item.title = titleText;
        item.link = *link->asString();
        if (const json::Value* publisher = entry.find("publisher"); publisher && publisher->asString())
            item.publisher = *publisher->asString();
        if (const json::Value* time = entry.find("providerPublishTime");
            time && time->asInteger() && *time->asInteger() >= 0 && *time->asInteger() <= maxPublishTime)
            item.time = *time->asInteger();
        if (const json::Value* tickers = entry.find("relatedTickers"); tickers && tickers->asArray())
            for (const json::Value& ticker : *tickers->asArray())
                if (ticker.asString() && !ticker.asString()->empty())
                    item.relatedTickers.push_back(*ticker.asString());
        feed.items.push_back(std::move(item));
    }
    sortNewestFirst(feed.items);
    return feed;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Result<NewsFeed> parseRss(std::string_view body) try {
    const bool document =
        (body.find("<rss") != std::string_view::npos && body.find("</rss>") != std::string_view::npos) ||
        (body.find("<channel") != std::string_view::npos &&
         body.find("</channel>") != std::string_view::npos);
    if (!cleanText(body) || !document) return base::fail(Error::MalformedResponse);

    constexpr std::string_view itemOpen = "<item>";
    NewsFeed feed;
    feed.label = "CoinDesk";
    for (std::size_t at = body.find(itemOpen); at != std::string_view::npos;) {
        const std::size_t start = at + itemOpen.size();
        const std::size_t next = body.find(itemOpen, start);
        const std::string_view span =
            body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        at = next;
        const std::size_t end = span.find("</item>");
        if (end == std::string_view::npos) return base::fail(Error::MalformedResponse);
        const std::string_view item = span.substr(0, end);

        const auto title = tag(item, "title");
        const auto link = tag(item, "link");
        if (!title || !link) continue;
        NewsItem headline;
        headline.title = xmlText(*title);
        headline.link = xmlText(*link);
        if (headline.title.empty() || !cleanText(headline.title) || !httpLink(headline.link)) continue;
        const auto creator = tag(item, "dc:creator");
        const std::string author = creator ? xmlText(*creator) : std::string{};
        headline.publisher = author.empty() ? "CoinDesk" : "CoinDesk \u00B7 " + author;
        const auto published = tag(item, "pubDate");
        headline.time = rssTime(published ? xmlText(*published) : std::string{});
        feed.items.push_back(std::move(headline));
    }
    sortNewestFirst(feed.items);
    return feed;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

std::vector<CurveRow> readTreasuryCsv(std::string_view body) try {
    std::vector<CurveRow> rows;
    std::array<std::optional<std::size_t>, maxHeaderColumns> columns{}; // tenor of each further column
    bool header = true;
    bool usable = true;
    csvLines(body, [&](const std::vector<std::string_view>& fields) {
        if (header) {
            header = false;
            bool mapped = false;
            usable = fields[0] == "Date" && fields.size() - 1 <= maxHeaderColumns;
            for (std::size_t i = 1; usable && i < fields.size(); ++i) {
                for (std::size_t tenor = 0; tenor < tenorCount; ++tenor) {
                    if (fields[i] == yieldTenors[tenor].treasuryColumn) {
                        columns[i - 1] = tenor;
                        mapped = true;
                    }
                }
            }
            usable = usable && mapped;
            return usable;
        }
        const auto date = market_types::parseDate(fields[0]);
        if (!date) return true;
        CurveRow row;
        row.date = *date;
        bool any = false;
        for (std::size_t i = 1; i < fields.size() && i <= maxHeaderColumns; ++i) {
            if (!columns[i - 1]) continue;
            const auto value = number(fields[i]);
            if (!value || !std::isfinite(*value)) continue;
            row.yields[*columns[i - 1]] = value;
            any = true;
        }
        if (any) rows.push_back(row);
        return true;
    });
    if (!usable || header) return {};
    sortByDate(rows);
    return rows;
} catch (const std::bad_alloc&) {
    return {};
}

std::vector<CurveRow> readFredCsv(std::string_view body, std::size_t tenor) try {
    if (tenor >= tenorCount) return {};
    std::vector<CurveRow> rows;
    bool header = true;
    bool usable = true;
    csvLines(body, [&](const std::vector<std::string_view>& fields) {
        if (header) {
            header = false;
            usable = base::ascii::equalsIgnoringCase(fields[0], "observation_date") ||
                     base::ascii::equalsIgnoringCase(fields[0], "date");
            return usable;
        }
        if (fields.size() < 2) return true;
        const auto date = market_types::parseDate(fields[0]);
        const auto value = number(fields[1]);
        if (!date || !value || !std::isfinite(*value)) return true;
        CurveRow row;
        row.date = *date;
        row.yields[tenor] = value;
        rows.push_back(row);
        return true;
    });
    if (!usable) return {};
    sortByDate(rows);
    // Of several observations of one day the first stays.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const CurveRow& a, const CurveRow& b) { return a.date == b.date; }),
               rows.end());
    return rows;
} catch (const std::bad_alloc&) {
    return {};
}

} // namespace market::market_content
