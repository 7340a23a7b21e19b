// Dates and tickers as the official documents write them.
#include "congress/calendar.hpp"
#include "congress/parsers.hpp"
#include "congress/text_util.hpp"

#include <algorithm>
#include <array>

namespace congress::parsers {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool allLetters(std::string_view text) { return std::all_of(text.begin(), text.end(), isLetter); }

// A month/day/year run such as "12/05/2023" or "1/2/24"; two-digit years are of this century.
std::optional<std::int64_t> runDate(std::string_view run) {
    const std::size_t first = run.find('/');
    const std::size_t second = first == std::string_view::npos ? first : run.find('/', first + 1);
    if (second == std::string_view::npos || run.find('/', second + 1) != std::string_view::npos)
        return std::nullopt;
    const auto month = text_util::decimal<std::uint8_t>(run.substr(0, first));
    const auto day = text_util::decimal<std::uint8_t>(run.substr(first + 1, second - first - 1));
    const auto year = text_util::decimal<std::uint16_t>(run.substr(second + 1));
    if (!month || !day || !year) return std::nullopt;
    constexpr unsigned century = 2000;
    const auto fullYear = static_cast<std::uint16_t>(*year < 100 ? *year + century : *year);
    const auto timestamp = calendar::dateTimestamp(fullYear, *month, *day);
    if (!timestamp) return std::nullopt;
    return *timestamp;
}

constexpr std::array exchangePrefixes{
    std::string_view{"NYSEARCA:"}, std::string_view{"NYSEAMERICAN:"}, std::string_view{"NASDAQ:"},
    std::string_view{"NYSE:"},     std::string_view{"ARCA:"},         std::string_view{"BATS:"},
    std::string_view{"CBOE:"},
};

constexpr std::size_t maxTickerBytes = 8;
constexpr std::size_t maxRootLetters = 5;
constexpr std::size_t maxClassLetters = 2;

} // namespace

std::optional<std::int64_t> usDate(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A try inside a run of digits would read "13/01/2024" as "3/01/2024".
        if (!isDigit(text[i]) || (i > 0 && isDigit(text[i - 1]))) continue;
        std::size_t end = i;
        while (end < text.size() && (isDigit(text[end]) || text[end] == '/')) ++end;
        if (const auto date = runDate(text.substr(i, end - i))) return date;
    }
    return std::nullopt;
}

std::optional<std::string> usDateText(std::string_view text) {
    const auto date = usDate(text);
    if (!date) return std::nullopt;
    return calendar::dateText(*date);
}

std::optional<std::string> normalizeTicker(std::string_view text) {
    text = text_util::trim(text);
    if (text.empty()) return std::nullopt;
    if (text.size() > maxTickerBytes) return std::nullopt;

    std::string mapped{text};
    for (char& c : mapped) {
        if (c == '/' || c == ' ') c = '.';
        c = base::ascii::upper(c);
    }
    const std::string_view view = mapped;
    const std::size_t dot = view.find('.');
    const std::string_view root = view.substr(0, dot);
    if (root.empty() || root.size() > maxRootLetters || !allLetters(root)) return std::nullopt;
    if (dot != std::string_view::npos) {
        const std::string_view share = view.substr(dot + 1);
        if (share.empty() || share.size() > maxClassLetters || !allLetters(share)) return std::nullopt;
    }
    return mapped;
}

std::optional<std::string> tickerFromAsset(std::string_view asset) {
    std::optional<std::string> candidate;
    for (std::size_t open = asset.find('('); open != std::string_view::npos; open = asset.find('(', open)) {
        const std::size_t close = asset.find(')', open);
        if (close == std::string_view::npos) break;
        if (auto ticker = normalizeTicker(asset.substr(open + 1, close - open - 1)))
            candidate = std::move(ticker);
        open = close + 1;
    }
    if (candidate) return candidate;

    for (const std::string_view prefix : exchangePrefixes) {
        const std::size_t at = asset.find(prefix);
        if (at == std::string_view::npos) continue;
        const std::string_view after = asset.substr(at + prefix.size());
        const std::size_t start = after.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        return normalizeTicker(after.substr(start, after.find_first_of(" \t", start) - start));
    }
    return std::nullopt;
}

} // namespace congress::parsers
