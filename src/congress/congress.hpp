// The disclosure database: the one handle on `congress.sqlite3`, every statement run against it,
// and the value, filter and row types its queries return. Readers and writers of disclosures all
// go through `Db`; the texts of a result are owned by its rows.
#pragma once

#include "base/result.hpp"
#include "base/sqlite.hpp"

#include <boost/describe.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace congress {

using base::Error;
using base::fail;
using base::Result;

enum class Chamber : std::uint8_t { house, senate };
enum class Party : std::uint8_t { democrat, republican, independent, unknown };
enum class TxType : std::uint8_t { purchase, sale, salePartial, exchange, other };
// How a filing was stored: read ("parsed"), kept as an image without text ("scanned"), or failed
// ("error", fetched again by the next run).
enum class FilingStatus : std::uint8_t { parsed, scanned, error };

// "House" or "Senate"; any stored text other than "Senate" reads as the House.
std::string_view chamberText(Chamber chamber);
Chamber readChamber(std::string_view text);
// "D", "R", "I" or "?"; a stored "ID" reads as independent, anything unlisted as unknown.
std::string_view partyText(Party party);
Party readParty(std::string_view text);
// The side codes the ingest writes: "P", "S", "S (partial)", "E", "?".
std::string_view txTypeCode(TxType type);
// The tag names of agent replies: purchase, sale, sale_partial, exchange, other.
std::string_view txTypeTag(TxType type);

// "parsed", "scanned" or "error".
std::string_view filingStatusText(FilingStatus status);

// Reads a filed or stored side text, trimmed and compared ASCII case-insensitively.
TxType parseTxType(std::string_view text);

// A filed amount range in whole dollars; an open "over" range has no maximum.
struct AmountRange {
    std::uint64_t min = 0;
    std::optional<std::uint64_t> max;

    // Reads "$1,001 - $15,000" or "Over $50,000,000". None for a text without an amount, with a
    // dollar sign and no digits, with three amounts, with falling bounds, or with an amount beyond
    // what the store's integer columns hold.
    static std::optional<AmountRange> parse(std::string_view text);
    bool operator==(const AmountRange&) const = default;
};

// The largest amount the store's INTEGER columns hold.
inline constexpr std::uint64_t maxAmount = 9223372036854775807ull;

struct NameParts {
    std::string_view trimmed; // from the first to the last non-space character
    std::string_view lastWord;
};

// Splits on Unicode white space; `InvalidUtf8` for text that is not UTF-8.
Result<NameParts> politicianNameParts(std::string_view text);

// The pane's text for an error it shows, as the disclosure panes word it.
std::string_view failureText(Error error);

// ---- Rows --------------------------------------------------------------------------------------

template <typename T>
using Rows = std::vector<T>;

struct PoliticianSummary {
    std::int64_t id = 0;
    std::string name;
    Chamber chamber = Chamber::house;
    Party party = Party::unknown;
    std::optional<std::string> state;
    std::optional<std::string> district;
    std::optional<std::string> bioguide;
    std::int64_t tradeCount = 0;
    std::optional<std::string> lastFiled;
    bool tracked = false;
};

struct TradeRow {
    std::int64_t id = 0;
    std::string filingId;
    std::int64_t politicianId = 0;
    std::string politicianName;
    Party party = Party::unknown;
    Chamber chamber = Chamber::house;
    std::optional<std::string> state;
    std::optional<std::string> ticker;
    std::string assetName;
    std::optional<std::string> assetType;
    std::optional<std::string> owner;
    std::string txTypeText;
    TxType side = TxType::other;
    std::optional<AmountRange> amount; // none without a readable lower bound
    std::string txDate;
    std::int64_t txTimestamp = 0; // 0 when the date text does not read
    std::string filedDate;
    std::int64_t filedTimestamp = 0;
    std::string url;
};

struct Alert {
    std::int64_t id = 0;
    std::int64_t politicianId = 0;
    std::string politicianName;
    std::string filingId;
    std::int64_t createdAt = 0; // Unix seconds
    std::string message;
    bool seen = false;
};

struct Stats {
    std::int64_t politicians = 0;
    std::int64_t filings = 0;
    std::int64_t trades = 0;
    std::int64_t scanned = 0;
};
// Described so that a reply writes the counts under their own names.
BOOST_DESCRIBE_STRUCT(Stats, (), (politicians, filings, trades, scanned))

struct TradeSummary {
    std::int64_t trades = 0;
    std::int64_t politicians = 0;
    std::int64_t purchases = 0;
    std::int64_t sales = 0;
    double netFlow = 0; // dollars, buys positive
};

// ---- Trade filter and paging ---------------------------------------------------------------------

// Trades of one ticker or one politician are listed by trade date, the feed by filing date;
// both newest first, ties by row id.
enum class TradeOrder : std::uint8_t { byTradeDate, byFilingDate };

// The position of a row in its order: its date text and its row id.
struct TradeKey {
    std::string date;
    std::int64_t id = 0;
    bool operator==(const TradeKey&) const = default;
};

enum class SeekDirection : std::uint8_t { older, newer };

// Keyset paging: the page starts right after `key` (older rows) or ends right before it (newer
// rows, still returned newest first). A scrolled window reads from the row next to one it holds,
// so a page costs the same however deep it lies.
struct TradeSeek {
    TradeKey key;
    SeekDirection direction = SeekDirection::older;
};

inline constexpr std::int64_t maxTradeLimit = 100000;

struct TradeFilter {
    std::optional<std::string> ticker;
    std::optional<std::int64_t> politicianId;
    std::optional<Party> party;
    std::optional<Chamber> chamber;
    std::optional<TxType> side; // a sale also matches partial sales
    bool trackedOnly = false;
    std::string text;         // free text over name, ticker and asset; empty for none
    std::int64_t limit = 200; // 0 .. maxTradeLimit
    std::int64_t offset = 0;  // rows skipped after the seek position
    bool tickersOnly = false;
    std::optional<TradeSeek> seek;
};

TradeOrder tradeOrder(const TradeFilter& filter);
TradeKey tradeKey(const TradeRow& row, TradeOrder order);

enum class Paging : std::uint8_t { limited, unlimited };
enum class AlertScope : std::uint8_t { all, unseenOnly };
enum class PoliticianScope : std::uint8_t { all, trackedOnly };
enum class Tracking : std::uint8_t { track, untrack };

// ---- Writes' inputs -------------------------------------------------------------------------------

struct PoliticianInput {
    std::string_view name;
    Chamber chamber = Chamber::house;
    Party party = Party::unknown;
    std::optional<std::string_view> state;
    std::optional<std::string_view> district;
    std::optional<std::string_view> bioguide;
};

// ---- The handle ------------------------------------------------------------------------------------

class Db {
public:
    // Opens read-write, creating the file when missing, and applies the schema (which changes
    // nothing in an existing store). `DatabaseOpenFailed` when the file cannot be opened,
    // `DatabaseError` when the pragma or the schema fails.
    static Result<Db> open(const std::filesystem::path& path);
    static Result<Db> openMemory();

    Result<Rows<PoliticianSummary>> politicianRows(std::string_view name, std::optional<std::int64_t> limit,
                                                   PoliticianScope scope,
                                                   std::optional<std::int64_t> politicianId);
    // `InvalidQuery` for a limit above maxTradeLimit or a negative offset.
    Result<Rows<TradeRow>> queryTrades(const TradeFilter& filter, Paging paging = Paging::limited);
    Result<std::int64_t> tradeCount(const TradeFilter& filter);
    Result<TradeSummary> tradeSummary(const TradeFilter& filter);

    Result<Rows<Alert>> alertWindow(AlertScope scope, std::int64_t offset, std::int64_t limit);
    Result<std::int64_t> alertCount(AlertScope scope);
    Result<void> markAlertsSeen();

    Result<Stats> stats();
    Result<bool> isTracked(std::int64_t politicianId);
    Result<void> setTracked(std::int64_t politicianId, Tracking tracking);
    // True when the filing is stored with a status other than "error".
    Result<bool> knownFiling(std::string_view filingId);
    Result<std::int64_t> upsertPolitician(const PoliticianInput& politician);
    Result<std::optional<std::string>> meta(std::string_view key);

    // Copies a legacy database file whole into this store, which must hold no disclosures and no
    // foreign tables (`StoreNotEmpty`).
    Result<void> importReadOnly(const std::filesystem::path& legacyPath);

    base::sqlite::Database& connection() { return connection_; }

private:
    explicit Db(base::sqlite::Database connection) : connection_(std::move(connection)) {}
    static Result<Db> prepared(base::sqlite::Database connection);

    base::sqlite::Database connection_;
};

} // namespace congress
