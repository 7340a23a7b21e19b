// A disclosure run's requests: starting, the stage steps the pump takes, the Senate terms,
// skipping a failed item, finishing with the summary, and the status line.
#include "congress/calendar.hpp"
#include "congress/ingest.hpp"
#include "congress/ingest_db.hpp"
#include "congress/sources.hpp"
#include "congress/sql.hpp"
#include "congress/text_util.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace congress::ingest {
namespace {

using text_util::equalsIgnoringCase;

constexpr std::uint64_t lastSequence = (std::uint64_t{1} << 56) - 1;
constexpr std::size_t maxUrlBytes = 1023;  // the address buffer holds 1024 bytes with its NUL
constexpr std::size_t maxBodyBytes = 4095; // the body buffer holds 4096 bytes with its NUL
constexpr std::size_t maxFormToken = 256;
constexpr std::int64_t maxSenatePageSize = 1000;
constexpr std::uint16_t firstHouseYear = 1990;
constexpr std::uint16_t lastHouseYear = 9999;
constexpr std::size_t maxHouseYears = 32;
constexpr std::int64_t lookBackDays = 7;
constexpr std::size_t maxSummaryBytes = 255;
constexpr std::size_t maxStatusLine = 255;
constexpr std::size_t maxStatusWithWarning = 1023;
// 9999-12-31 00:00:00 UTC: the last start whose dates still have four-digit years.
constexpr std::int64_t lastStart = calendar::lastSecond - calendar::secondsPerDay + 1;

constexpr std::string_view houseRosterPath = "/xml/lists/MemberData.xml";
constexpr std::string_view senateRosterPath = "/general/contact_information/senators_cfm.xml";
constexpr std::string_view senateHomePath = "/search/home/";
constexpr std::string_view senateSearchPath = "/search/";
constexpr std::string_view senateDataPath = "/search/report/data/";

std::string https(std::string_view host, std::string_view path) {
    return fmt::format("https://{}{}", host, path);
}

struct StageNames {
    std::string_view tag;
    std::string_view label;
};

constexpr std::array<StageNames, 12> stageNames{{
    {"idle", "Ready"},
    {"house_roster", "Member roster"},
    {"senate_roster", "Member roster"},
    {"house_index", "House index"},
    {"house_reports", "House filings"},
    {"senate_home", "Senate search"},
    {"consent_required", "Review Senate terms"},
    {"senate_agreement", "Senate search"},
    {"senate_search", "Senate search"},
    {"senate_reports", "Senate filings"},
    {"done", "Updated"},
    {"cancelled", "Stopped"},
}};

// "2024-01-31" as "01/31/2024".
std::string usDateOf(std::string_view date) {
    return fmt::format("{}/{}/{}", date.substr(5, 2), date.substr(8, 2), date.substr(0, 4));
}

// The first House year and the Senate's first filing date: a week before the last complete
// refresh, or January 1 of the previous year without one.
Result<std::string> firstSenateDate(Db& db, std::int64_t now) {
    const std::optional<std::string> last = TRY(db.meta("last_refresh_date"));
    if (last) {
        const auto stamp = calendar::parseDate(*last);
        if (stamp && *stamp >= calendar::secondsPerDay && *stamp <= now)
            return formatDate(std::max<std::int64_t>(0, *stamp - lookBackDays * calendar::secondsPerDay));
    }
    const std::int64_t previousYear = calendar::civilDate(now).year - 1;
    if (previousYear < calendar::firstYear || previousYear > calendar::lastYear)
        return fail(Error::InvalidDate);
    return fmt::format("{:04}-01-01", previousYear);
}

// Every year from the start's to the current one, the newest 32 at most: after a long pause the
// years between hold reports too.
std::vector<std::uint16_t> houseYears(std::int64_t startYear, std::int64_t currentYear) {
    std::vector<std::uint16_t> years;
    const std::int64_t first =
        std::max(startYear, currentYear - static_cast<std::int64_t>(maxHouseYears) + 1);
    for (std::int64_t year = first; year <= currentYear; ++year)
        years.push_back(static_cast<std::uint16_t>(year));
    return years;
}

struct Arguments {
    bool house = true;
    bool senate = true;
    std::int64_t limit = defaultLimit;
};

Result<Arguments> readArguments(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const std::size_t end = std::min(text.find(' '), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    Arguments arguments;
    if (words.empty()) return arguments;
    if (equalsIgnoringCase(words[0], "house")) {
        arguments.senate = false;
    } else if (equalsIgnoringCase(words[0], "senate")) {
        arguments.house = false;
    } else {
        return fail(Error::InvalidChamber);
    }
    if (words.size() > 2) return fail(Error::UnexpectedArgument);
    if (words.size() == 2) {
        const std::optional<std::int64_t> limit = text_util::decimal<std::int64_t>(words[1]);
        if (!limit) return fail(Error::InvalidNumber);
        arguments.limit = *limit;
    }
    if (arguments.limit < 1 || arguments.limit > defaultLimit) return fail(Error::InvalidConfig);
    return arguments;
}

} // namespace

std::string_view stageTag(Stage stage) { return stageNames[static_cast<std::size_t>(stage)].tag; }
std::string_view stageLabel(Stage stage) { return stageNames[static_cast<std::size_t>(stage)].label; }

std::string formatDate(std::int64_t unixSeconds) { return calendar::dateText(unixSeconds); }

std::string encode(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (plain) {
            encoded += c;
        } else {
            encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return encoded;
}

parsers::IndexEntry cloneHouse(const parsers::IndexEntry& entry) { return entry; }

Result<void> Controller::start(Db& db, std::string_view text, std::int64_t now) {
    if (running()) return {};
    const Arguments arguments = TRY(readArguments(text));
    if (now > lastStart) return fail(Error::InvalidDate);
    const std::string startDate = TRY(firstSenateDate(db, now));

    // Everything of the previous run goes; the token counter stays so its replies never match.
    const std::uint64_t sequence = requestSequence;
    *this = Controller{};
    requestSequence = sequence;
    wantHouse = arguments.house;
    wantSenate = arguments.senate;
    limit = arguments.limit;
    today = formatDate(now);
    senateStartDate = startDate;
    if (wantHouse)
        houseYears = ingest::houseYears(calendar::civilDate(TRY(calendar::parseDate(startDate))).year,
                                        calendar::civilDate(now).year);
    stage = wantHouse ? Stage::houseRoster : Stage::senateRoster;
    notBefore = now;
    return {};
}

Result<void> Controller::pump(Db& db, std::int64_t now, const Send& send) {
    if (pendingToken != 0 || now < notBefore) return {};
    if (Result<void> stepped = step(db, now, send); !stepped) {
        cancel();
        return stepped;
    }
    return {};
}

Result<void> Controller::sendRequest(Request request, const Send& send) {
    if (requestSequence >= lastSequence) return fail(Error::TokenExhausted);
    if (request.url.size() > maxUrlBytes || request.body.size() > maxBodyBytes)
        return fail(Error::NoSpaceLeft);
    ++requestSequence;
    pendingToken = (std::uint64_t{tokenTag} << 56) | requestSequence;
    request.token = pendingToken;
    ++requests;
    // The fetcher may answer inside the call; nothing of this controller is held across it.
    send(request);
    return {};
}

Result<void> Controller::afterHouse(Db& db) {
    if (wantSenate) {
        stage = Stage::senateRoster;
        return {};
    }
    return finish(db);
}

Result<void> Controller::step(Db& db, std::int64_t now, const Send& send) {
    const std::string senateReferer = https(sources::senateSearchHost, senateSearchPath);
    for (;;) {
        switch (stage) {
        case Stage::houseRoster:
            return sendRequest({"GET", https(sources::houseClerkHost, houseRosterPath), {}, {}}, send);
        case Stage::senateRoster:
            return sendRequest({"GET", https(sources::senateHost, senateRosterPath), {}, {}}, send);
        case Stage::houseIndex: {
            if (houseYearPosition < houseYears.size()) {
                const std::uint16_t year = houseYears[houseYearPosition];
                if (year < firstHouseYear || year > lastHouseYear) return fail(Error::InvalidSelection);
                const std::string path = fmt::format("/public_disc/financial-pdfs/{}FD.zip", year);
                return sendRequest({"GET", https(sources::houseDisclosureHost, path), {}, {}}, send);
            }
            // Newest first by the filing date's text; a text sorts above its proper prefixes.
            std::stable_sort(houseEntries.begin(), houseEntries.end(), [](const auto& a, const auto& b) {
                return a.date.value_or("") > b.date.value_or("");
            });
            if (houseEntries.size() > static_cast<std::size_t>(limit)) {
                houseEntries.resize(static_cast<std::size_t>(limit));
                capped = true;
            }
            stage = Stage::houseReports;
            continue;
        }
        case Stage::houseReports: {
            if (processedHouse < houseEntries.size()) {
                const parsers::IndexEntry& entry = houseEntries[processedHouse];
                std::string url = TRY(parsers::housePdfUrl(entry.year, entry.id));
                return sendRequest({"GET", std::move(url), {}, {}, true}, send);
            }
            TRY(afterHouse(db));
            continue;
        }
        case Stage::senateHome:
            return sendRequest({"GET", https(sources::senateSearchHost, senateHomePath), {}, {}}, send);
        case Stage::senateAgreement: {
            if (!consentGranted) {
                stage = Stage::consentRequired;
                return {};
            }
            const std::string home = https(sources::senateSearchHost, senateHomePath);
            return sendRequest(
                {"POST", home, "prohibition_agreement=1&csrfmiddlewaretoken=" + encode(formToken), home},
                send);
        }
        case Stage::senateSearch: {
            if (senatePageSize < 1 || senatePageSize > maxSenatePageSize || formToken.size() > maxFormToken)
                return fail(Error::InvalidSelection);
            std::string body = fmt::format("start={}&length={}&report_types=%5B11%5D&filer_types=%5B%5D"
                                           "&submitted_start_date=",
                                           senateStart, senatePageSize);
            if (senateStartDate) body += encode(usDateOf(*senateStartDate)) + "%2000%3A00%3A00";
            body += "&submitted_end_date=&candidate_state=&senator_state=&office_id=&first_name=&last_name="
                    "&order%5B0%5D%5Bcolumn%5D=4&order%5B0%5D%5Bdir%5D=desc&csrfmiddlewaretoken=" +
                    encode(formToken);
            return sendRequest(
                {"POST", https(sources::senateSearchHost, senateDataPath), std::move(body), senateReferer},
                send);
        }
        case Stage::senateReports: {
            if (processedSenate >= senateItems.size()) return finish(db);
            if (senateItems[processedSenate].paper) {
                // A paper report is an image of the form: stored as it is, nothing to fetch.
                TRY(storeSenate(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));
                ++processedSenate;
                reSessionUsed = false;
                continue;
            }
            return sendRequest({"GET", senateItems[processedSenate].url, {}, senateReferer}, send);
        }
        case Stage::idle:
        case Stage::consentRequired:
        case Stage::done:
        case Stage::cancelled:
            return {};
        }
        return {};
    }
}

Result<void> Controller::finish(Db& db) {
    pendingToken = 0;
    stage = Stage::done;
    std::string summary = fmt::format("{} new filings, {} trades, {} scanned/paper, {} errors, {} alerts",
                                      newFilings, newTrades, scanned, issues.size(), alerts);
    if (capped) summary += ", capped; refresh again to continue";
    if (summary.size() > maxSummaryBytes) return fail(Error::NoSpaceLeft);
    // The run's record is written whole or not at all, and synced once.
    return sql::transaction(db.connection(), [&]() -> Result<void> {
        TRY(ingest_db::setMeta(db, "last_refresh_summary", summary));
        TRY(ingest_db::setMeta(db, "last_refresh_attempt", today));
        // Only a complete run moves the Senate's start date on.
        if (wantHouse && wantSenate && !capped && issues.empty())
            TRY(ingest_db::setMeta(db, "last_refresh_date", today));
        return {};
    });
}

Result<void> Controller::failedResponse(Db& db, std::string_view text) {
    issue(text);
    switch (stage) {
    case Stage::houseRoster:
        stage = Stage::houseIndex;
        return {};
    case Stage::senateRoster:
        stage = Stage::senateHome;
        return {};
    case Stage::houseIndex:
        ++houseYearPosition;
        return {};
    case Stage::houseReports:
        ++processedHouse;
        return {};
    case Stage::senateReports:
        ++processedSenate;
        reSessionUsed = false;
        return {};
    default:
        return finish(db);
    }
}

Result<void> Controller::grantSenateConsent(Db& db, bool accept) {
    if (stage != Stage::consentRequired) return fail(Error::NoConsentPending);
    if (!accept) {
        issue("Senate agreement was declined; no consent was submitted.");
        return finish(db);
    }
    consentGranted = true;
    stage = Stage::senateAgreement;
    return {};
}

void Controller::cancel() {
    pendingToken = 0;
    stage = Stage::cancelled;
}

Snapshot Controller::snapshot() const {
    return {.stage = stage,
            .running = running(),
            .inFlight = pendingToken != 0,
            .consentRequired = stage == Stage::consentRequired,
            .captcha = captcha,
            .capped = capped,
            .requests = requests,
            .discoveredHouse = houseEntries.size(),
            .discoveredSenate = senateItems.size(),
            .processedHouse = processedHouse,
            .processedSenate = processedSenate,
            .newFilings = newFilings,
            .newTrades = newTrades,
            .scanned = scanned,
            .alerts = alerts,
            .mergedPoliticians = mergedPoliticians,
            .issues = issues,
            .changed = changed};
}

std::string Controller::statusLine(const ScheduleTimes& schedule, std::int64_t now) const {
    std::string line = fmt::format("Official disclosures · {} · {} filings / {} new trades",
                                   stageLabel(stage), newFilings, newTrades);
    if (capped) line += " · capped";
    if (line.size() > maxStatusLine) return "Official disclosures";
    std::string timing = " · auto refresh off";
    if (schedule.nextAttempt) {
        const std::int64_t since =
            schedule.lastAttempt ? std::max<std::int64_t>(0, now - *schedule.lastAttempt) : 0;
        const std::int64_t until = std::max<std::int64_t>(0, *schedule.nextAttempt - now);
        timing =
            fmt::format(" · checked {}m ago · next {}m", since / 60, until / 60 + (until % 60 + 59) / 60);
    }
    if (line.size() + timing.size() <= maxStatusLine) line += timing;
    if (!issues.empty()) {
        const std::string warning = " · Warning: " + issues.back();
        if (line.size() + warning.size() <= maxStatusWithWarning) line += warning;
    }
    return base::utf8::cutCopy(line, maxStatusLine);
}

} // namespace congress::ingest
