// Writing filings: checks, the filing's transaction, alerts, and naming the filer of a House
// entry or a Senate item.
#include "congress/calendar.hpp"
#include "congress/ingest.hpp"
#include "congress/sources.hpp"
#include "congress/sql.hpp"
#include "congress/text_util.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace congress::ingest {
namespace {

using parsers::ParsedTrade;
using text_util::equalsIgnoringCase;

constexpr std::string_view defaultFailure = "Disclosure parser failed; filing will retry.";
constexpr std::size_t maxAlertName = 256;
constexpr std::size_t maxAlertAsset = 72;
constexpr std::size_t maxAlertTokens = 6;
constexpr std::size_t alertCapacity = 1024;

// Failures of the data rather than of the store: they skip or fail one filing, never the run.
bool isInvalidData(Error error) {
    return error == Error::InvalidRecord || error == Error::InvalidDate || error == Error::InvalidNumber ||
           error == Error::InvalidCharacter || error == Error::Overflow;
}

Result<void> check(bool condition) {
    if (!condition) return fail(Error::InvalidRecord);
    return {};
}

bool startsWithOrigin(std::string_view url, std::string_view origin) {
    return url.starts_with(origin) && url.size() > origin.size() && url[origin.size()] == '/';
}

Result<void> checkFiling(const FilingInput& filing, std::int64_t politicianId) {
    TRY(check(!filing.id.empty() && politicianId >= 1 && filing.fetchedAt >= 0));
    TRY(check(startsWithOrigin(filing.url, sources::houseDisclosureOrigin) ||
              startsWithOrigin(filing.url, sources::senateSearchOrigin)));
    TRY(calendar::parseDate(filing.filedDate));
    return {};
}

Result<void> checkLine(const ParsedTrade& line) {
    TRY(calendar::parseDate(line.txDate.value_or("")));
    TRY(check(!line.assetName.empty() && line.row != 0));
    if (line.notificationDate) TRY(calendar::parseDate(*line.notificationDate));
    if (line.amount) {
        // Bounds beyond the INTEGER columns would be stored negative.
        TRY(check(line.amount->min <= maxAmount));
        if (line.amount->max)
            TRY(check(*line.amount->max >= line.amount->min && *line.amount->max <= maxAmount));
    }
    return {};
}

// The first line that fails its checks, with the error, or none.
std::optional<std::pair<const ParsedTrade*, Error>> invalidLine(std::span<const ParsedTrade> lines) {
    std::set<std::uint32_t> rows;
    for (const ParsedTrade& line : lines) {
        if (auto checked = checkLine(line); !checked) return std::pair{&line, checked.error()};
        if (!rows.insert(line.row).second) return std::pair{&line, Error::InvalidRecord};
    }
    return std::nullopt;
}

std::optional<std::int64_t> column(std::optional<std::uint64_t> amount) {
    if (!amount) return std::nullopt;
    return static_cast<std::int64_t>(*amount);
}

Result<void> writeFiling(sql::Database& db, const FilingInput& filing, std::int64_t politicianId) {
    auto statement = TRY(sql::prepare(
        db, "INSERT INTO "
            "filings(id,chamber,politician_id,filed_date,url,kind,status,error,is_amendment,fetched_at) "
            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10) ON CONFLICT(id) DO UPDATE SET "
            "politician_id=excluded.politician_id,"
            "filed_date=excluded.filed_date,url=excluded.url,kind=excluded.kind,status=excluded.status,"
            "error=excluded.error,is_amendment=excluded.is_amendment,fetched_at=excluded.fetched_at"));
    TRY(sql::bindText(statement, 1, filing.id));
    TRY(sql::bindText(statement, 2, chamberText(filing.chamber)));
    statement.bind(3, politicianId);
    TRY(sql::bindText(statement, 4, filing.filedDate));
    TRY(sql::bindText(statement, 5, filing.url));
    TRY(sql::bindText(statement, 6, filing.kind == parsers::ReportKind::paper ? "paper" : "electronic"));
    TRY(sql::bindText(statement, 7, filingStatusText(filing.status)));
    TRY(sql::bindText(statement, 8, filing.error));
    statement.bind(9, std::int64_t{filing.amendment});
    statement.bind(10, filing.fetchedAt);
    return sql::run(statement);
}

Result<void> writeLines(sql::Database& db, const FilingInput& filing, std::int64_t politicianId,
                        std::span<const ParsedTrade> lines) {
    auto clear = TRY(sql::prepare(db, "DELETE FROM trades WHERE filing_id=?1"));
    TRY(sql::bindText(clear, 1, filing.id));
    TRY(sql::run(clear));

    auto insert = TRY(sql::prepare(
        db, "INSERT INTO "
            "trades(filing_id,row_idx,politician_id,ticker,asset_name,asset_type,owner,tx_type,amount_min,"
            "amount_max,tx_date,notification_date,filed_date,comment) "
            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)"));
    for (const ParsedTrade& line : lines) {
        TRY(sql::checked(insert.reset()));
        TRY(sql::bindText(insert, 1, filing.id));
        insert.bind(2, std::int64_t{line.row});
        insert.bind(3, politicianId);
        TRY(sql::bindText(insert, 4, line.ticker));
        TRY(sql::bindText(insert, 5, line.assetName));
        TRY(sql::bindText(insert, 6, line.assetType));
        TRY(sql::bindText(insert, 7, line.owner));
        TRY(sql::bindText(insert, 8, txTypeCode(line.type)));
        insert.bind(9, column(line.amount ? std::optional{line.amount->min} : std::nullopt));
        insert.bind(10, column(line.amount ? line.amount->max : std::nullopt));
        TRY(sql::bindText(insert, 11, line.txDate));
        TRY(sql::bindText(insert, 12, line.notificationDate));
        TRY(sql::bindText(insert, 13, filing.filedDate));
        TRY(sql::bindText(insert, 14, line.comment));
        TRY(sql::run(insert));
    }
    return {};
}

Result<void> writePlaceholderAlert(sql::Database& db, const FilingInput& filing, std::int64_t politicianId) {
    auto statement =
        TRY(sql::prepare(db, "INSERT OR IGNORE INTO alerts(politician_id,filing_id,created_at,message) "
                             "VALUES(?1,?2,?3,'New congressional "
                             "trade disclosure')"));
    statement.bind(1, politicianId);
    TRY(sql::bindText(statement, 2, filing.id));
    statement.bind(3, filing.fetchedAt);
    return sql::run(statement);
}

char sideLetter(TxType type) {
    switch (type) {
    case TxType::purchase:
        return 'B';
    case TxType::sale:
    case TxType::salePartial:
        return 'S';
    case TxType::exchange:
        return 'E';
    case TxType::other:
        return '?';
    }
    return '?';
}

Result<std::string> alertMessage(std::string_view name, const FilingInput& filing,
                                 std::span<const ParsedTrade> lines) {
    std::string message{base::utf8::cut(name, maxAlertName)};
    if (lines.empty()) {
        message +=
            fmt::format(" filed a new PTR ({}) on {}",
                        filing.kind == parsers::ReportKind::paper ? "paper" : "scanned", filing.filedDate);
    } else {
        message += fmt::format(" filed {} trade(s): ", lines.size());
        std::string previous;
        std::size_t written = 0;
        for (const ParsedTrade& line : lines) {
            const std::string_view what =
                line.ticker ? std::string_view{*line.ticker} : base::utf8::cut(line.assetName, maxAlertAsset);
            std::string token = fmt::format("{} {}", sideLetter(line.type), what);
            if (token == previous) continue;
            if (written > 0) message += ", ";
            message += token;
            previous = std::move(token);
            if (++written == maxAlertTokens) break;
        }
    }
    if (message.size() >= alertCapacity) return fail(Error::NoSpaceLeft);
    return message;
}

Result<void> writeAlert(sql::Database& db, const FilingInput& filing, std::int64_t politicianId,
                        std::string_view message) {
    auto statement = TRY(
        sql::prepare(db, "INSERT INTO alerts(politician_id,filing_id,created_at,message)VALUES(?1,?2,?3,?4) "
                         "ON CONFLICT(filing_id) DO UPDATE SET message=excluded.message"));
    statement.bind(1, politicianId);
    TRY(sql::bindText(statement, 2, filing.id));
    statement.bind(3, filing.fetchedAt);
    TRY(sql::bindText(statement, 4, message));
    return sql::run(statement);
}

// The last word of a name that is no suffix; words end at blanks, commas and full stops.
std::string_view lastNameWord(std::string_view name) {
    std::string_view last;
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t end = std::min(name.find_first_of(" ,.", at), name.size());
        const std::string_view word = name.substr(at, end - at);
        if (!word.empty() && !nameSuffix(word)) last = word;
        at = end + 1;
    }
    return last;
}

std::string joinedName(std::initializer_list<std::string_view> parts) {
    std::string name;
    for (const std::string_view part : parts) {
        if (!name.empty()) name += ' ';
        name += part;
    }
    return std::string{text_util::trim(name, text_util::spaces)};
}

// A Senate filer the roster does not know, as the search lists them ("SMITH, JR."): commas and
// repeated blanks dropped, and an all-capitals name in title case.
std::string senateFilerName(std::string_view first, std::string_view last) {
    const std::string joined =
        std::string{text_util::trim(first, " \t")} + " " + std::string{text_util::trim(last, " \t")};
    std::string name;
    for (const char c : joined) {
        if (c == ',') continue;
        if (c == ' ' && (name.empty() || name.back() == ' ')) continue;
        name += c;
    }
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return name;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i > 0 && name[i - 1] != ' ') name[i] = text_util::lower(name[i]);
    return name;
}

std::optional<std::string_view> nonEmpty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace

void Controller::issue(std::string_view text) {
    if (issues.size() < maxIssues) issues.emplace_back(text);
}

Result<void> Controller::issueError(std::string_view prefix, Error error) {
    const std::string text = fmt::format("{}: {}", prefix, base::errorName(error));
    if (text.size() > maxIssueBytes) return fail(Error::NoSpaceLeft);
    issue(text);
    return {};
}

Result<void> Controller::store(Db& db, const PoliticianInput& politician, FilingInput filing,
                               std::span<const ParsedTrade> lines) {
    auto upserted = db.upsertPolitician(politician);
    if (!upserted && isInvalidData(upserted.error())) {
        issue(fmt::format("Filing {} was not stored: {}", filing.id, base::errorName(upserted.error())));
        return {};
    }
    const std::int64_t politicianId = TRY(upserted);
    if (auto valid = checkFiling(filing, politicianId); !valid) {
        issue(fmt::format("Filing {} was not stored: {}", filing.id, base::errorName(valid.error())));
        return {};
    }

    // One unreadable line fails the filing alone: it is kept as an error filing, so the next run
    // fetches it again, and the run goes on.
    std::string lineFailure;
    if (const auto invalid = invalidLine(lines)) {
        lineFailure = fmt::format("Trade line {} is invalid ({}); filing will retry.", invalid->first->row,
                                  base::errorName(invalid->second));
        filing.status = FilingStatus::error;
        filing.error = lineFailure;
        lines = {};
    }

    const bool known = TRY(db.knownFiling(filing.id));
    auto& connection = db.connection();
    TRY(sql::transaction(connection, [&]() -> Result<void> {
        TRY(writeFiling(connection, filing, politicianId));
        TRY(writeLines(connection, filing, politicianId, lines));
        if (!known && TRY(db.isTracked(politicianId)))
            TRY(writePlaceholderAlert(connection, filing, politicianId));
        return {};
    }));

    newTrades += lines.size();
    ++newFilings;
    ++changed;
    if (filing.status == FilingStatus::error) {
        issue(filing.error.value_or(defaultFailure));
        return {};
    }
    if (filing.status == FilingStatus::scanned) ++scanned;
    if (known || !TRY(db.isTracked(politicianId))) return {};

    const std::string message = TRY(alertMessage(politician.name, filing, lines));
    TRY(writeAlert(connection, filing, politicianId, message));
    ++alerts;
    return {};
}

Result<void> Controller::storeHouse(Db& db, const std::optional<parsers::ParsedReport>& report,
                                    FilingStatus status, std::optional<std::string_view> error,
                                    std::int64_t now) {
    if (processedHouse >= houseEntries.size()) return fail(Error::InvalidIndex);
    const parsers::IndexEntry& entry = houseEntries[processedHouse];

    auto member =
        parsers::matchRoster(roster, Chamber::house, entry.stateDistrict, entry.firstName, entry.lastName);
    if (!member || !equalsIgnoringCase(lastNameWord(member->lastName), lastNameWord(entry.lastName)))
        member = parsers::matchRoster(roster, Chamber::house, std::nullopt, entry.firstName, entry.lastName);

    const std::string name = member ? std::string{text_util::trim(member->displayName, text_util::spaces)}
                                    : joinedName({entry.firstName, entry.lastName, entry.suffix});
    PoliticianInput politician{name, Chamber::house, member ? member->party : Party::unknown};
    if (member && member->bioguide) politician.bioguide = *member->bioguide;
    if (entry.stateDistrict.size() >= 2)
        politician.state = std::string_view{entry.stateDistrict}.substr(0, 2);
    politician.district = nonEmpty(entry.stateDistrict);

    const std::string id = TRY(parsers::filingKey(Chamber::house, entry.id));
    const std::string url = TRY(parsers::housePdfUrl(entry.year, entry.id));
    const std::string_view filedDate = entry.date                    ? std::string_view{*entry.date}
                                       : report && report->filedDate ? std::string_view{*report->filedDate}
                                                                     : std::string_view{today};
    FilingInput filing{id,
                       filedDate,
                       url,
                       error,
                       now,
                       Chamber::house,
                       status == FilingStatus::scanned ? parsers::ReportKind::paper
                                                       : parsers::ReportKind::electronic,
                       status,
                       false};
    return store(db, politician, filing, report ? std::span{report->trades} : std::span<const ParsedTrade>{});
}

Result<void> Controller::storeSenate(Db& db, const std::optional<parsers::ParsedReport>& report,
                                     FilingStatus status, std::optional<std::string_view> error,
                                     std::int64_t now) {
    if (processedSenate >= senateItems.size()) return fail(Error::InvalidIndex);
    const parsers::IndexEntry& item = senateItems[processedSenate];

    const auto member =
        parsers::matchRoster(roster, Chamber::senate, std::nullopt, item.firstName, item.lastName);
    const std::string name = member ? member->displayName : senateFilerName(item.firstName, item.lastName);
    PoliticianInput politician{name, Chamber::senate, member ? member->party : Party::unknown};
    if (member && member->state) politician.state = *member->state;
    if (member && member->bioguide) politician.bioguide = *member->bioguide;

    std::string uuid = item.id;
    std::transform(uuid.begin(), uuid.end(), uuid.begin(), text_util::lower);
    const std::string id = TRY(parsers::filingKey(Chamber::senate, uuid));
    const std::string_view filedDate = report && report->filedDate ? std::string_view{*report->filedDate}
                                       : item.date                 ? std::string_view{*item.date}
                                                                   : std::string_view{today};
    FilingInput filing{id,
                       filedDate,
                       item.url,
                       error,
                       now,
                       Chamber::senate,
                       item.paper ? parsers::ReportKind::paper : parsers::ReportKind::electronic,
                       status,
                       item.linkText.find("Amendment") != std::string::npos};
    return store(db, politician, filing, report ? std::span{report->trades} : std::span<const ParsedTrade>{});
}

parsers::IndexEntry cloneSenate(const parsers::IndexEntry& entry) {
    parsers::IndexEntry item = entry;
    std::transform(item.id.begin(), item.id.end(), item.id.begin(), text_util::lower);
    item.url = parsers::senateReportUrl(item.id, item.paper ? parsers::ReportKind::paper
                                                            : parsers::ReportKind::electronic);
    return item;
}

bool contains(std::string_view text, std::string_view needle) {
    return text_util::containsIgnoringCase(text, needle);
}

bool nameSuffix(std::string_view word) {
    constexpr std::string_view suffixes[] = {"jr", "sr", "ii", "iii", "iv"};
    return std::any_of(std::begin(suffixes), std::end(suffixes),
                       [&](std::string_view suffix) { return equalsIgnoringCase(word, suffix); });
}

} // namespace congress::ingest
