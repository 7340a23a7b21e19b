// A disclosure run's answers: which are current, how failures are classed (rate limits, access
// challenges, lost Senate sessions, HTTP errors), and what each stage makes of a good answer.
#include "congress/ingest.hpp"
#include "congress/ingest_db.hpp"
#include "congress/text_util.hpp"
#include "congress/zip.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include <fmt/format.h>

namespace congress::ingest {
namespace {

constexpr std::size_t maxBody = 32u << 20;
constexpr std::size_t challengeWindow = 128u << 10;
constexpr std::size_t maxFormToken = 256;
constexpr std::size_t maxHouseEntries = 100000;
constexpr std::size_t uuidLength = 36;

constexpr std::array<std::string_view, 5> challengeMarkers{"g-recaptcha", "h-captcha", "cf-chl-",
                                                           "verify you are human", "captcha challenge"};

constexpr std::string_view rateLimited =
    "Official source is rate limited or unavailable; chamber paused until a later refresh.";
constexpr std::string_view houseRateLimited =
    "House PDF source is rate limited or unavailable; chamber paused until a later refresh.";
constexpr std::string_view challenged =
    "Official site requires a CAPTCHA or access challenge; ingestion stopped for that chamber.";

bool success(int status) { return status >= 200 && status <= 299; }
bool unavailable(int status) { return status == 429 || status == 503; }
bool houseStage(Stage stage) { return stage == Stage::houseRoster || stage == Stage::houseIndex; }

bool challenge(std::string_view body) {
    const std::string_view window = body.substr(0, std::min(body.size(), challengeWindow));
    return std::any_of(challengeMarkers.begin(), challengeMarkers.end(),
                       [&](std::string_view marker) { return contains(window, marker); });
}

bool validUuid(std::string_view uuid) {
    if (uuid.size() != uuidLength) return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex) return false;
    }
    return true;
}

std::string lowered(std::string_view text) {
    std::string out{text};
    std::transform(out.begin(), out.end(), out.begin(), text_util::lower);
    return out;
}

} // namespace

Result<void> Controller::receive(Db& db, const Reply& reply, std::int64_t now) {
    if ((reply.token >> 56) != tokenTag || pendingToken == 0 || reply.token != pendingToken) return {};
    const bool pdf = reply.kind != ReplyKind::body;
    if (stage == Stage::houseReports && !pdf) return fail(Error::PdfResponseExpected);
    if (stage != Stage::houseReports && pdf) return fail(Error::BytesResponseExpected);
    pendingToken = 0;
    notBefore = now + 1;
    const Result<void> handled =
        stage == Stage::houseReports ? receiveHouseReport(db, reply, now) : receiveBody(db, reply, now);
    if (!handled) cancel();
    return handled;
}

Result<void> Controller::receiveHouseReport(Db& db, const Reply& reply, std::int64_t now) {
    if (unavailable(reply.status)) {
        issue(houseRateLimited);
        return afterHouse(db);
    }
    if (!success(reply.status))
        return failedResponse(db,
                              fmt::format("House PDF HTTP {}; filing will retry on refresh.", reply.status));

    switch (reply.kind) {
    case ReplyKind::pdfWithoutText:
        TRY(storeHouse(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));
        break;
    case ReplyKind::pdfFailed:
        TRY(storeHouse(db, std::nullopt, FilingStatus::error, reply.bytes, now));
        break;
    default: {
        const parsers::HouseReading reading = parsers::readHouseText(reply.bytes);
        TRY(storeHouse(db, reading.report, reading.status, reading.error, now));
        break;
    }
    }
    ++processedHouse;
    return {};
}

Result<void> Controller::receiveBody(Db& db, const Reply& reply, std::int64_t now) {
    if (reply.bytes.size() > maxBody) return failedResponse(db, "Response exceeded 32 MiB.");
    if (challenge(reply.bytes)) {
        captcha = true;
        issue(challenged);
        return houseStage(stage) ? afterHouse(db) : finish(db);
    }
    if (!success(reply.status)) {
        const bool senatePage = stage == Stage::senateSearch || stage == Stage::senateReports;
        if (senatePage && (reply.status == 401 || reply.status == 403) && !reSessionUsed)
            return newSenateSession();
        if (unavailable(reply.status)) {
            issue(rateLimited);
            return houseStage(stage) ? afterHouse(db) : finish(db);
        }
        return failedResponse(db, parsers::httpIssue(reply.status));
    }
    return receivePage(db, reply, now);
}

Result<void> Controller::receivePage(Db& db, const Reply& reply, std::int64_t now) {
    const std::string_view page = reply.bytes;
    switch (stage) {
    case Stage::houseRoster:
    case Stage::senateRoster: {
        const Chamber chamber = stage == Stage::houseRoster ? Chamber::house : Chamber::senate;
        if (auto members = parsers::parseRoster(page, chamber); !members) {
            TRY(issueError("Official roster", members.error()));
        } else {
            roster.insert(roster.end(), members->begin(), members->end());
            const ingest_db::RosterCounts counts = TRY(ingest_db::applyRoster(db, *members));
            mergedPoliticians += counts.merged;
            changed += counts.merged + counts.updated + counts.inserted;
        }
        stage = stage == Stage::houseRoster ? Stage::houseIndex : Stage::senateHome;
        return {};
    }
    case Stage::houseIndex:
        TRY(receiveIndex(db, page));
        ++houseYearPosition;
        return {};
    case Stage::senateHome: {
        const std::optional<std::string_view> token = parsers::csrfFromForm(page);
        if (!token) {
            issue("Senate home has no CSRF form; agreement/session cannot be established.");
            return finish(db);
        }
        if (token->empty() || token->size() > maxFormToken) {
            issue("Invalid Senate CSRF form token.");
            return finish(db);
        }
        formToken = std::string{*token};
        stage = consentGranted ? Stage::senateAgreement : Stage::consentRequired;
        return {};
    }
    case Stage::senateAgreement: {
        if (contains(page, "name=\"prohibition_agreement\"") ||
            contains(page, "name='prohibition_agreement'")) {
            issue("Senate agreement was not accepted by the official site; no reports were queried.");
            return finish(db);
        }
        if (const auto token = parsers::csrfFromForm(page);
            token && !token->empty() && token->size() <= maxFormToken)
            formToken = std::string{*token};
        stage = resumeStage;
        return {};
    }
    case Stage::senateSearch:
        return receiveSearch(db, page);
    case Stage::senateReports: {
        if (!contains(page, "Transaction Date") && !reSessionUsed) return newSenateSession();
        if (auto report = parsers::parseSenatePtr(page); report) {
            TRY(storeSenate(db, *report, FilingStatus::parsed, std::nullopt, now));
        } else {
            TRY(storeSenate(db, std::nullopt, FilingStatus::error, base::errorName(report.error()), now));
        }
        ++processedSenate;
        reSessionUsed = false;
        return {};
    }
    default:
        return fail(Error::UnexpectedResponse);
    }
}

Result<void> Controller::receiveIndex(Db& db, std::string_view archive) {
    auto entries = zip::parseHouseZip(archive);
    if (!entries) return issueError("House index ZIP", entries.error());

    std::unordered_set<std::string> listed;
    for (const parsers::IndexEntry& entry : houseEntries) listed.insert(entry.id);
    for (const parsers::IndexEntry& entry : *entries) {
        if (entry.filingType != "P" || listed.contains(entry.id)) continue;
        const auto key = parsers::filingKey(Chamber::house, entry.id);
        if (key && TRY(db.knownFiling(*key))) continue;
        if (!key || !parsers::housePdfUrl(entry.year, entry.id)) {
            issue("House index contains an invalid document identifier/year.");
            continue;
        }
        if (houseEntries.size() >= maxHouseEntries) {
            capped = true;
            break;
        }
        houseEntries.push_back(cloneHouse(entry));
        listed.insert(entry.id);
    }
    return {};
}

Result<void> Controller::receiveSearch(Db& db, std::string_view page) {
    if (parsers::csrfFromForm(page) && !reSessionUsed) return newSenateSession();
    auto results = parsers::parseSenateSearch(page);
    if (!results) {
        if (!reSessionUsed) return newSenateSession();
        TRY(issueError("Senate search", results.error()));
        return finish(db);
    }

    std::unordered_set<std::string> listed;
    for (const parsers::IndexEntry& item : senateItems) listed.insert(item.id);
    for (const parsers::IndexEntry& row : results->entries) {
        const parsers::ReportKind kind =
            row.paper ? parsers::ReportKind::paper : parsers::ReportKind::electronic;
        if (!validUuid(row.id) || row.url != parsers::senateReportUrl(row.id, kind)) {
            issue("Senate search contained an invalid official report URL/UUID.");
            continue;
        }
        const std::string uuid = lowered(row.id);
        if (listed.contains(uuid)) continue;
        if (TRY(db.knownFiling(TRY(parsers::filingKey(Chamber::senate, uuid))))) continue;
        if (senateItems.size() >= static_cast<std::size_t>(limit)) {
            capped = true;
            senatePagingStopped = true;
            break;
        }
        senateItems.push_back(cloneSenate(row));
        listed.insert(uuid);
    }
    const std::uint64_t rows = TRY(rawRows(page));
    senateStart += static_cast<std::int64_t>(rows);
    if (rows == 0 || static_cast<std::uint64_t>(senateStart) >= results->total || senatePagingStopped) {
        stage = Stage::senateReports;
        reSessionUsed = false;
    }
    return {};
}

Result<void> Controller::newSenateSession() {
    reSessionUsed = true;
    resumeStage = stage;
    stage = Stage::senateHome;
    return {};
}

} // namespace congress::ingest
