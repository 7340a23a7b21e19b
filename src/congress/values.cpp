#include "congress/congress.hpp"

#include "base/utf8.hpp"
#include "congress/text_util.hpp"

#include <array>
#include <utility>

namespace congress {
namespace {

using text_util::containsIgnoringCase;
using text_util::equalsIgnoringCase;
using text_util::trim;

constexpr bool isAmountBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The white space of Unicode, as the name splitter knows it.
constexpr bool isUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the character at `at` of valid UTF-8 and returns it with its length.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        point = (point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return {point, length};
}

} // namespace

std::string_view chamberText(Chamber chamber) { return chamber == Chamber::senate ? "Senate" : "House"; }

Chamber readChamber(std::string_view text) { return text == "Senate" ? Chamber::senate : Chamber::house; }

std::string_view partyText(Party party) {
    constexpr std::array texts{std::string_view{"D"}, std::string_view{"R"}, std::string_view{"I"},
                               std::string_view{"?"}};
    return texts[static_cast<std::size_t>(party)];
}

Party readParty(std::string_view text) {
    if (text == "D") return Party::democrat;
    if (text == "R") return Party::republican;
    if (text == "I" || text == "ID") return Party::independent;
    return Party::unknown;
}

std::string_view txTypeCode(TxType type) {
    constexpr std::array codes{std::string_view{"P"}, std::string_view{"S"}, std::string_view{"S (partial)"},
                               std::string_view{"E"}, std::string_view{"?"}};
    return codes[static_cast<std::size_t>(type)];
}

std::string_view txTypeTag(TxType type) {
    constexpr std::array tags{std::string_view{"purchase"}, std::string_view{"sale"},
                              std::string_view{"sale_partial"}, std::string_view{"exchange"},
                              std::string_view{"other"}};
    return tags[static_cast<std::size_t>(type)];
}

std::string_view filingStatusText(FilingStatus status) {
    constexpr std::array texts{std::string_view{"parsed"}, std::string_view{"scanned"},
                               std::string_view{"error"}};
    return texts[static_cast<std::size_t>(status)];
}

TxType parseTxType(std::string_view text) {
    struct Spelling {
        std::string_view text;
        TxType type;
    };
    constexpr Spelling spellings[] = {
        {"p", TxType::purchase},
        {"purchase", TxType::purchase},
        {"s", TxType::sale},
        {"s (full)", TxType::sale},
        {"sale", TxType::sale},
        {"sale (full)", TxType::sale},
        {"s (partial)", TxType::salePartial},
        {"sale (partial)", TxType::salePartial},
        {"e", TxType::exchange},
        {"exchange", TxType::exchange},
    };
    const std::string_view core = trim(text, " \t\r\n");
    for (const auto& spelling : spellings)
        if (equalsIgnoringCase(core, spelling.text)) return spelling.type;
    return TxType::other;
}

std::optional<AmountRange> AmountRange::parse(std::string_view text) {
    constexpr std::size_t maxAmounts = 2;
    std::array<std::uint64_t, maxAmounts> amounts{};
    std::size_t count = 0;
    for (std::size_t at = text.find('$'); at != std::string_view::npos; at = text.find('$', at)) {
        ++at;
        while (at < text.size() && isAmountBlank(text[at])) ++at;
        std::uint64_t value = 0;
        bool digits = false;
        for (; at < text.size() && (isDigit(text[at]) || text[at] == ','); ++at) {
            if (text[at] == ',') continue;
            const auto digit = static_cast<std::uint64_t>(text[at] - '0');
            // Beyond the INTEGER columns the amount is as unreadable as an overflow.
            if (value > (maxAmount - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
            digits = true;
        }
        if (!digits || count == maxAmounts) return std::nullopt;
        amounts[count++] = value;
    }
    if (count == 2) {
        if (amounts[1] < amounts[0]) return std::nullopt;
        return AmountRange{amounts[0], amounts[1]};
    }
    if (count == 0) return std::nullopt;
    // "Over $N" is every amount above N; at the top of the range it saturates.
    if (containsIgnoringCase(text, "over"))
        return AmountRange{amounts[0] == maxAmount ? maxAmount : amounts[0] + 1, {}};
    return AmountRange{amounts[0], amounts[0]};
}

Result<NameParts> politicianNameParts(std::string_view text) {
    if (!base::utf8::valid(text)) return fail(Error::InvalidUtf8);
    std::size_t first = std::string_view::npos;
    std::size_t end = 0;       // one past the last non-space character
    std::size_t wordStart = 0; // start of the word that ends at `end`
    bool inWord = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto [point, length] = decode(text, at);
        if (isUnicodeSpace(point)) {
            inWord = false;
        } else {
            if (!inWord) wordStart = at;
            if (first == std::string_view::npos) first = at;
            inWord = true;
            end = at + length;
        }
        at += length;
    }
    if (first == std::string_view::npos) return NameParts{};
    return NameParts{text.substr(first, end - first), text.substr(wordStart, end - wordStart)};
}

std::string_view failureText(Error error) {
    switch (error) {
    case Error::PoliticianNotFound:
        return "No matching politician in the disclosure database.";
    case Error::DatabaseOpenFailed:
        return "No disclosure snapshot found. Import a real House/Senate database to begin.";
    case Error::StoreNotEmpty:
        return "The isolated database already contains disclosures; it was not replaced.";
    case Error::InvalidInput:
        return "The filter is invalid or too long.";
    default:
        return base::machineMessage(error).value_or(base::errorName(error));
    }
}

TradeOrder tradeOrder(const TradeFilter& filter) {
    return filter.ticker || filter.politicianId ? TradeOrder::byTradeDate : TradeOrder::byFilingDate;
}

TradeKey tradeKey(const TradeRow& row, TradeOrder order) {
    return {order == TradeOrder::byTradeDate ? row.txDate : row.filedDate, row.id};
}

} // namespace congress
