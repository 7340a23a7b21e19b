// Storing what a disclosure run found: one filing with its politician and trade lines per report,
// and an alert for each new filing of a tracked politician. `Controller` holds the run's lists
// and counters; the request stages that fill the lists live beside it.
#pragma once

#include "congress/congress.hpp"
#include "congress/parsers.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace congress::ingest {

inline constexpr std::size_t maxIssues = 1000;
inline constexpr std::size_t maxIssueBytes = 512;
inline constexpr std::int64_t defaultLimit = 2000;
inline constexpr std::int64_t defaultSenatePageSize = 100;

// Where a run stands; the values are those agent snapshots and the status line name.
enum class Stage : std::uint8_t {
    idle,
    houseRoster,
    senateRoster,
    houseIndex,
    houseReports,
    senateHome,
    consentRequired,
    senateAgreement,
    senateSearch,
    senateReports,
    done,
    cancelled,
};

// "idle", "house_roster", ... as agent snapshots write them.
std::string_view stageTag(Stage stage);
// "Ready", "Member roster", ... as the status line shows them.
std::string_view stageLabel(Stage stage);
constexpr bool isRunning(Stage stage) {
    return stage != Stage::idle && stage != Stage::done && stage != Stage::cancelled;
}

// One request to the native disclosure fetcher; `token` carries the disclosure tag.
struct Request {
    std::string_view method; // "GET" or "POST"
    std::string url;
    std::string body;
    std::string referer;
    bool pdf = false;
    std::uint64_t token = 0;
};
using Send = std::function<void(const Request&)>;

// What the fetcher hands back for a request.
enum class ReplyKind : std::int32_t { body = 0, pdfText = 1, pdfWithoutText = 2, pdfFailed = 3 };

struct Reply {
    std::uint64_t token = 0;
    int status = 0; // HTTP status; 0 when no HTTP answer came
    ReplyKind kind = ReplyKind::body;
    std::string_view bytes;
};

// The run's status as the agent snapshot reports it.
struct Snapshot {
    Stage stage = Stage::idle;
    bool running = false;
    bool inFlight = false;
    bool consentRequired = false;
    bool captcha = false;
    bool capped = false;
    std::uint64_t requests = 0;
    std::uint64_t discoveredHouse = 0;
    std::uint64_t discoveredSenate = 0;
    std::uint64_t processedHouse = 0;
    std::uint64_t processedSenate = 0;
    std::uint64_t newFilings = 0;
    std::uint64_t newTrades = 0;
    std::uint64_t scanned = 0;
    std::uint64_t alerts = 0;
    std::uint64_t mergedPoliticians = 0;
    std::vector<std::string> issues;
    std::uint64_t changed = 0;
};

// The automatic refresh's times the status line reports, Unix seconds.
struct ScheduleTimes {
    std::optional<std::int64_t> lastAttempt;
    std::optional<std::int64_t> nextAttempt;
};

struct FilingInput {
    std::string_view id; // "house:" plus the document id, or "senate:" plus the lower-case uuid
    std::string_view filedDate;
    std::string_view url;
    std::optional<std::string_view> error;
    std::int64_t fetchedAt = 0; // Unix seconds
    Chamber chamber = Chamber::house;
    parsers::ReportKind kind = parsers::ReportKind::electronic;
    FilingStatus status = FilingStatus::parsed;
    bool amendment = false;
};

struct Controller {
    Stage stage = Stage::idle;
    std::uint64_t pendingToken = 0;    // 0 when no request is in flight
    std::uint64_t requestSequence = 0; // never reset, so an earlier run's token never matches
    std::int64_t notBefore = 0;        // Unix seconds; no request leaves earlier
    std::uint64_t requests = 0;
    bool wantHouse = true;
    bool wantSenate = true;
    std::int64_t limit = defaultLimit; // House reports and Senate reports, each
    std::int64_t senatePageSize = defaultSenatePageSize;
    std::int64_t senateStart = 0; // the "start" of the next search page
    std::vector<std::uint16_t> houseYears;
    std::size_t houseYearPosition = 0;
    std::string formToken;
    bool consentGranted = false;
    Stage resumeStage = Stage::senateSearch; // where the Senate agreement leads back to
    bool reSessionUsed = false;              // per page or report
    bool captcha = false;
    bool capped = false;
    bool senatePagingStopped = false;
    std::optional<std::string> senateStartDate; // "YYYY-MM-DD"

    // Warnings of the run, oldest first; their number is the run's error count.
    std::vector<std::string> issues;
    std::vector<parsers::IndexEntry> houseEntries;
    std::uint64_t processedHouse = 0; // the current House entry
    std::vector<parsers::IndexEntry> senateItems;
    std::uint64_t processedSenate = 0; // the current Senate item
    std::vector<parsers::RosterMember> roster;
    std::string today; // the run's start date, "YYYY-MM-DD"

    std::uint64_t newFilings = 0;
    std::uint64_t newTrades = 0;
    std::uint64_t scanned = 0;
    std::uint64_t alerts = 0;
    std::uint64_t mergedPoliticians = 0;
    std::uint64_t changed = 0; // every change to the store

    // Records a warning; beyond maxIssues warnings are dropped.
    void issue(std::string_view text);
    // Records prefix, ": " and the error's name; `NoSpaceLeft` beyond maxIssueBytes.
    Result<void> issueError(std::string_view prefix, Error error);

    // Stores one filing in its own transaction. A filing or trade line that fails its checks does
    // not stop the run: an invalid line turns the filing into an "error" filing (fetched again by
    // the next run), an invalid filing is left out, and either is recorded as an issue. Only
    // database failures are returned.
    Result<void> store(Db& db, const PoliticianInput& politician, FilingInput filing,
                       std::span<const parsers::ParsedTrade> lines);
    // Stores the current House entry or Senate item with what its report gave.
    Result<void> storeHouse(Db& db, const std::optional<parsers::ParsedReport>& report, FilingStatus status,
                            std::optional<std::string_view> error, std::int64_t now);
    Result<void> storeSenate(Db& db, const std::optional<parsers::ParsedReport>& report, FilingStatus status,
                             std::optional<std::string_view> error, std::int64_t now);

    bool running() const { return isRunning(stage); }

    // Starts a run: an optional chamber word ("house" or "senate", any case) and an optional
    // limit 1..2000. Starting while a run is running changes nothing. `InvalidChamber`,
    // `UnexpectedArgument`, `InvalidConfig`, `InvalidDate` or the limit's parse error leave the
    // previous run untouched.
    Result<void> start(Db& db, std::string_view text, std::int64_t now);
    // Sends the next request when none is in flight and its time has come; a stage that only
    // moves on repeats for the next one. An error cancels the run and is returned.
    Result<void> pump(Db& db, std::int64_t now, const Send& send);
    // Handles the answer to the request in flight; replies of other tokens change nothing.
    // `BytesResponseExpected` and `PdfResponseExpected` leave the run as it was; every other
    // error has cancelled it.
    Result<void> receive(Db& db, const Reply& reply, std::int64_t now);

    // Ends the run and writes its summary to the meta table.
    Result<void> finish(Db& db);
    // Records a failed request as an issue and skips what it was for.
    Result<void> failedResponse(Db& db, std::string_view text);
    // Answers the Senate terms: `NoConsentPending` unless the run waits for them.
    Result<void> grantSenateConsent(Db& db, bool accept);
    void cancel();

    Snapshot snapshot() const;
    // "Official disclosures · <stage> · n filings / m new trades ...", at most 255 bytes.
    std::string statusLine(const ScheduleTimes& schedule, std::int64_t now) const;

private:
    Result<void> step(Db& db, std::int64_t now, const Send& send);
    Result<void> sendRequest(Request request, const Send& send);
    Result<void> afterHouse(Db& db);
    Result<void> newSenateSession();
    Result<void> receiveHouseReport(Db& db, const Reply& reply, std::int64_t now);
    Result<void> receiveBody(Db& db, const Reply& reply, std::int64_t now);
    Result<void> receivePage(Db& db, const Reply& reply, std::int64_t now);
    Result<void> receiveIndex(Db& db, std::string_view archive);
    Result<void> receiveSearch(Db& db, std::string_view page);
};

// The request tag of disclosure fetches, in a token's top byte.
inline constexpr std::uint8_t tokenTag = 0x61;

// The UTC calendar date of a Unix time, "YYYY-MM-DD".
std::string formatDate(std::int64_t unixSeconds);
// Form encoding: ASCII letters and digits as they are, every other byte as "%" and two
// upper-case hexadecimal digits.
std::string encode(std::string_view text);
// A House index entry as a run keeps it.
parsers::IndexEntry cloneHouse(const parsers::IndexEntry& entry);

// A Senate search row as a run keeps it: the uuid lower-cased, the address rebuilt canonical.
parsers::IndexEntry cloneSenate(const parsers::IndexEntry& entry);

// ASCII case-insensitive substring test.
bool contains(std::string_view text, std::string_view needle);
// "jr", "sr", "ii", "iii" or "iv" in any case: the suffixes left out when last names are compared.
bool nameSuffix(std::string_view word);
// The number of rows in a Senate search reply's "data" array, skipped rows included.
Result<std::uint64_t> rawRows(std::string_view document);

} // namespace congress::ingest
