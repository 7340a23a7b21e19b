// The text of a House periodic-transaction report, as the PDF text extractor lays out the
// clerk's form: header labels, the column headers of each page, and per transaction an asset
// description (possibly wrapped), an anchor line with type, dates and amount, and detail lines
// that begin with a short upper-case label and a colon.
#include "congress/calendar.hpp"
#include "congress/parsers.hpp"
#include "congress/text_util.hpp"

#include <algorithm>
#include <array>

namespace congress::parsers {
namespace {

using text_util::trim;

constexpr bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

struct Token {
    std::string_view text;
    TxType type;
};
// "S (partial)" comes before "S", which it begins with.
constexpr std::array tokens{Token{"S (partial)", TxType::salePartial}, Token{"P", TxType::purchase},
                            Token{"S", TxType::sale}, Token{"E", TxType::exchange}};

constexpr std::size_t dateWidth = 10;
// The first date, a blank and the second date.
constexpr std::size_t bothDatesWidth = 2 * dateWidth + 1;

struct OwnerCode {
    std::string_view prefix;
    std::string_view owner;
};
constexpr std::array ownerCodes{OwnerCode{"SP ", "Spouse"}, OwnerCode{"JT ", "Joint"},
                                OwnerCode{"DC ", "Dependent Child"}};
constexpr std::string_view selfOwner = "Self";

// Page and column-header noise.
constexpr std::array noisePrefixes{
    std::string_view{"Filing ID #"},
    std::string_view{"Gains >"},
    std::string_view{"$200?"},
    std::string_view{"Clerk of the House"},
    std::string_view{"Date Notification"},
    std::string_view{"Amount Cap."},
    std::string_view{"Type Date Notification"},
    std::string_view{"Date Amount Cap."},
};

constexpr std::size_t maxLabelColumn = 6;
constexpr std::size_t lookAheadLines = 3;

bool isNoise(std::string_view line) {
    if (line == "Type" || line == "Date") return true;
    return std::any_of(noisePrefixes.begin(), noisePrefixes.end(),
                       [&](std::string_view prefix) { return line.starts_with(prefix); });
}

// "[ST]": an asset-type code in brackets.
bool isTypeCode(std::string_view text) {
    return text.size() == 4 && text.front() == '[' && text.back() == ']';
}
bool endsWithTypeCode(std::string_view text) {
    return text.size() >= 4 && isTypeCode(text.substr(text.size() - 4));
}

bool startsWithOwnerCode(std::string_view text) {
    return std::any_of(ownerCodes.begin(), ownerCodes.end(),
                       [&](const OwnerCode& code) { return text.starts_with(code.prefix); });
}

// A line like "F S: New" or "D: Purchased 100 shares".
bool isDetailLabel(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > maxLabelColumn) return false;
    return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return c == ' ' || isUpper(c); });
}

// Whether text names an asset by itself: a ticker or a type code at its end.
bool namesAsset(std::string_view text) { return endsWithTypeCode(text) || tickerFromAsset(text).has_value(); }

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(trim(text.substr(start, end - start), text_util::lineBlanks));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

void readHeader(std::string_view line, ParsedReport& report) {
    constexpr std::string_view name = "Name:";
    constexpr std::string_view honorific = "Hon.";
    constexpr std::string_view stateDistrict = "State/District:";
    constexpr std::string_view signedLabel = "Digitally Signed:";
    if (line.starts_with(name)) {
        std::string_view filer = trim(line.substr(name.size()), text_util::spaces);
        if (filer.starts_with(honorific)) filer = trim(filer.substr(honorific.size()), text_util::spaces);
        report.filerName = std::string{filer};
    } else if (line.starts_with(stateDistrict)) {
        report.stateDistrict = std::string{trim(line.substr(stateDistrict.size()), text_util::spaces)};
    } else if (line.starts_with(signedLabel)) {
        report.filedDate = usDateText(line);
    }
}

class TransactionReader {
public:
    explicit TransactionReader(std::span<const std::string_view> lines) : lines_(lines) {}

    std::vector<ParsedTrade> read() {
        for (index_ = 0; index_ < lines_.size(); ++index_) line(lines_[index_]);
        return std::move(trades_);
    }

private:
    void line(std::string_view line) {
        if (isNoise(line)) return;
        if (line.starts_with("ID Owner Asset")) {
            fragments_.clear();
            return;
        }
        if (line.empty() || line.starts_with("*")) {
            fragments_.clear();
            continuation_ = false;
            return;
        }
        if (isTypeCode(line) && !trades_.empty() && fragments_.empty()) {
            trades_.back().assetType = std::string{line.substr(1, 2)};
            return;
        }
        if (isDetailLabel(line)) {
            continuation_ = true;
            detail(line);
            return;
        }
        if (const auto found = anchor(line)) {
            trade(line, *found);
            return;
        }
        if (!continuation_ || startsAsset(line)) {
            if (continuation_) fragments_.clear();
            fragments_.push_back(line);
            continuation_ = false;
        }
    }

    void detail(std::string_view line) {
        if (trades_.empty() || !(line.starts_with("D:") || line.starts_with("C:"))) return;
        const std::string_view remark = trim(line.substr(2), text_util::spaces);
        std::optional<std::string>& comment = trades_.back().comment;
        comment = comment ? *comment + " " + std::string{remark} : std::string{remark};
    }

    // After a trade's detail lines, whether a line without an anchor begins the next asset rather
    // than continuing the details.
    bool startsAsset(std::string_view line) const {
        // Asset-shaped lines first: "Huntington Bancshares (HBAN) [ST]" and a bond without a
        // ticker right before its transaction line are assets, whatever they contain.
        if (startsWithOwnerCode(line) || endsWithTypeCode(line)) return true;
        if (index_ + 1 < lines_.size()) {
            const auto next = anchor(lines_[index_ + 1]);
            if (next && next->position == 0) return true;
        }
        if (line.find("shares") != std::string_view::npos || line.find("/share") != std::string_view::npos)
            return false;
        const std::size_t end = std::min(lines_.size(), index_ + lookAheadLines);
        for (std::size_t at = index_; at < end; ++at) {
            const std::string_view ahead = lines_[at];
            if (const auto found = anchor(ahead))
                return namesAsset(trim(ahead.substr(0, found->position), text_util::spacesAndTabs));
            if (namesAsset(ahead)) return true;
        }
        return false;
    }

    void trade(std::string_view line, const Anchor& found) {
        if (found.position > 0)
            fragments_.push_back(trim(line.substr(0, found.position), text_util::spacesAndTabs));
        std::string description;
        for (const std::string_view fragment : fragments_) {
            if (!description.empty()) description += ' ';
            description += fragment;
        }
        fragments_.clear();

        std::string amountText{found.rest};
        const bool open = found.rest.empty() || found.rest.ends_with("-") || found.rest.ends_with("Over");
        if (open && index_ + 1 < lines_.size() && lines_[index_ + 1].starts_with("$")) {
            amountText += " ";
            amountText += lines_[++index_];
        }

        ParsedTrade trade;
        if (endsWithTypeCode(description)) {
            trade.assetType = description.substr(description.size() - 3, 2);
            description = std::string{
                trim(std::string_view{description}.substr(0, description.size() - 4), text_util::spaces)};
        }
        trade.owner = std::string{selfOwner};
        for (const OwnerCode& code : ownerCodes) {
            if (!description.starts_with(code.prefix)) continue;
            trade.owner = std::string{code.owner};
            description.erase(0, code.prefix.size());
            break;
        }
        trade.ticker = tickerFromAsset(description);
        trade.assetName = std::move(description);
        trade.txDate = calendar::dateText(found.txDate);
        trade.notificationDate = calendar::dateText(found.notificationDate);
        trade.amount = AmountRange::parse(amountText);
        trade.row = static_cast<std::uint32_t>(trades_.size() + 1);
        trade.type = found.type;
        trades_.push_back(std::move(trade));
        continuation_ = false;
    }

    std::span<const std::string_view> lines_;
    std::size_t index_ = 0;
    std::vector<ParsedTrade> trades_;
    std::vector<std::string_view> fragments_; // asset lines not yet attached to a trade
    bool continuation_ = false;               // set after a detail label line
};

std::size_t skipSpacesAndTabs(std::string_view line, std::size_t at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at;
}

std::optional<Anchor> anchorAt(std::string_view line, std::size_t at, const Token& token) {
    const std::size_t after = at + token.text.size();
    if (!line.substr(at).starts_with(token.text) || after >= line.size() || !isBlank(line[after]))
        return std::nullopt;
    const std::size_t first = skipSpacesAndTabs(line, after);
    if (line.size() - first < bothDatesWidth) return std::nullopt;
    const auto txDate = usDate(line.substr(first, dateWidth));
    if (!txDate) return std::nullopt;
    const std::size_t second = skipSpacesAndTabs(line, first + dateWidth);
    if (line.size() - second < dateWidth) return std::nullopt;
    const auto notificationDate = usDate(line.substr(second, dateWidth));
    if (!notificationDate) return std::nullopt;
    return Anchor{at, token.type, *txDate, *notificationDate,
                  trim(line.substr(second + dateWidth), text_util::spacesAndTabs)};
}

} // namespace

std::optional<Anchor> anchor(std::string_view line) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (at > 0 && !isBlank(line[at - 1])) continue;
        for (const Token& token : tokens)
            if (auto found = anchorAt(line, at, token)) return found;
    }
    return std::nullopt;
}

Result<ParsedReport> parseHousePtr(std::string_view text) {
    const std::vector<std::string_view> lines = splitLines(text);
    ParsedReport report;
    for (const std::string_view line : lines) readHeader(line, report);
    report.trades = TransactionReader{lines}.read();
    return report;
}

HouseReading readHouseText(std::string_view text) {
    if (text.size() > maxHouseText) return {FilingStatus::error, {}, "Extracted PDF text exceeded 8 MiB."};
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (static_cast<std::size_t>(characters) < minHouseTextCharacters) return {FilingStatus::scanned, {}, {}};
    auto report = parseHousePtr(text);
    if (!report) return {FilingStatus::error, {}, std::string{base::errorName(report.error())}};
    return {FilingStatus::parsed, std::move(*report), {}};
}

} // namespace congress::parsers
