// Parsers of the official disclosure documents: the member rosters (XML), the House yearly index
// (XML), the Senate search pages (JSON) and report pages (HTML), and the text of House report
// PDFs; with the tag scanner, date and ticker readers and roster matching they share. They are
// pure functions over bytes; rows lacking a required piece are skipped, and a document without
// its required shape is `MalformedResponse`.
#pragma once

#include "congress/congress.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace congress::parsers {

struct RosterMember {
    std::string displayName;
    std::string firstName; // may be empty
    std::string lastName;  // never empty
    std::optional<std::string> state;
    std::optional<std::string> district; // the House code of state and district, "AK00"
    std::optional<std::string> bioguide;
    Chamber chamber = Chamber::house;
    Party party = Party::unknown;
};

// One filing listed by the House index or a Senate search page.
struct IndexEntry {
    std::string id; // the House document id, or the Senate report uuid (36 characters)
    std::string firstName;
    std::string lastName;
    std::string suffix;              // House
    std::string filingType;          // House: "P" for a periodic transaction report
    std::string stateDistrict;       // House
    std::string office;              // Senate
    std::string linkText;            // Senate
    std::optional<std::string> date; // the House filing date or the Senate date received
    std::string url;                 // Senate: the report address
    std::uint16_t year = 0;          // House: 0 when the year text is no number
    bool paper = false;              // Senate: a scanned paper report
};

struct SearchPage {
    std::uint64_t total = 0; // records of the whole search
    std::vector<IndexEntry> entries;
};

struct ParsedTrade {
    std::optional<std::string> owner;
    std::optional<std::string> ticker;
    std::string assetName;
    std::optional<std::string> assetType;
    std::optional<std::string> txDate;
    std::optional<std::string> notificationDate;
    std::optional<AmountRange> amount;
    std::optional<std::string> comment;
    std::uint32_t row = 0; // 1-based
    TxType type = TxType::other;
};

struct ParsedReport {
    std::optional<std::string> filerName;
    std::optional<std::string> filedDate; // filed, or for a House report signed
    std::optional<std::string> stateDistrict;
    std::vector<ParsedTrade> trades;
};

// ---- Tags and text ------------------------------------------------------------------------------

struct Element {
    std::string_view attributes;
    std::string_view body;
};

// Finds elements of one name in turn. Elements of the same name do not nest: the first closing
// tag ends one.
class Elements {
public:
    Elements(std::string_view input, std::string_view name) : rest_(input), name_(name) {}
    std::optional<Element> next();

private:
    std::string_view rest_;
    std::string_view name_;
};

// The first element of a name in a fragment.
std::optional<Element> first(std::string_view input, std::string_view name);

// The plain text of the first element of a name, empty when there is none.
Result<std::string> childText(std::string_view input, std::string_view name);

// Plain text of an XML or HTML fragment: tags and runs of white space become one space, the
// ends are trimmed, a few entities are decoded. `MalformedResponse` for an unclosed tag or CDATA.
Result<std::string> text(std::string_view fragment);
// The value of a quoted attribute.
std::optional<std::string_view> attr(std::string_view attributes, std::string_view name);
// The value of the hidden form field "csrfmiddlewaretoken".
std::optional<std::string_view> csrfFromForm(std::string_view page);

// ---- Dates and tickers ------------------------------------------------------------------------------

// Unix seconds of the first month/day/year date in the text. Each try starts at the first digit
// of a run of digits.
std::optional<std::int64_t> usDate(std::string_view text);
std::optional<std::string> usDateText(std::string_view text);

// "brk/b" is "BRK.B": one to five letters, optionally a dot and one or two letters.
std::optional<std::string> normalizeTicker(std::string_view text);
// The last parenthesised group that is a ticker, else the word after an exchange prefix.
std::optional<std::string> tickerFromAsset(std::string_view asset);

// ---- Rosters ------------------------------------------------------------------------------------

Result<std::vector<RosterMember>> parseRoster(std::string_view document, Chamber chamber);
std::optional<RosterMember> matchRoster(std::span<const RosterMember> roster, Chamber chamber,
                                        std::optional<std::string_view> district, std::string_view firstName,
                                        std::string_view lastName);
bool nameMatches(std::string_view rosterName, std::string_view filedName);
bool isNameSuffix(std::string_view word);

// ---- Filings --------------------------------------------------------------------------------------

Result<std::vector<IndexEntry>> parseHouseIndex(std::string_view document);
Result<SearchPage> parseSenateSearch(std::string_view document);
Result<ParsedReport> parseSenatePtr(std::string_view page);

// The report address of a House filing; `InvalidSelection` for a year outside 1990..9999 or a
// document id that is not 1 to 32 digits.
Result<std::string> housePdfUrl(std::uint16_t year, std::string_view documentId);
enum class ReportKind : std::uint8_t { electronic, paper };
// The canonical address of a Senate report: "/search/view/", "paper" or "ptr", "/", uuid, "/".
std::string senateReportUrl(std::string_view uuid, ReportKind kind);
// "house:" or "senate:" and the id; `NoSpaceLeft` when the key would not fit 63 bytes.
Result<std::string> filingKey(Chamber chamber, std::string_view id);
// The issue of a failed official request.
std::string httpIssue(int status);

// ---- House report text ------------------------------------------------------------------------------

struct Anchor {
    std::size_t position = 0; // where the transaction type starts
    TxType type = TxType::other;
    std::int64_t txDate = 0;           // Unix seconds
    std::int64_t notificationDate = 0; // Unix seconds
    std::string_view rest;             // the amount text after the dates, trimmed
};

// The transaction type, date, notification date and amount of a House report line.
std::optional<Anchor> anchor(std::string_view line);
// Reads the extracted text of a House report: header, signed date and transaction lines.
Result<ParsedReport> parseHousePtr(std::string_view text);

// What the extracted text of a House report PDF makes of its filing: a parsed report, a scan
// (under 40 letters and digits of text), or an error with its text (over 8 MiB of text, or a
// report the parser refused).
struct HouseReading {
    FilingStatus status = FilingStatus::scanned;
    std::optional<ParsedReport> report;
    std::optional<std::string> error;
};
inline constexpr std::size_t maxHouseText = 8u << 20;
inline constexpr std::size_t minHouseTextCharacters = 40;
HouseReading readHouseText(std::string_view text);

} // namespace congress::parsers
