#include "congress/ingest.hpp"
#include "congress/ingest_db.hpp"

#include "pdf_extract.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace congress::ingest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int64_t now = 1769904000; // 2026-02-01
const std::filesystem::path fixtures = std::filesystem::path{QIV_FIXTURES_DIR} / "congress";

constexpr std::string_view homePage =
    R"(<form method="post"><input type="hidden" name="csrfmiddlewaretoken" value="tok/en+1">)"
    R"(<input type="checkbox" name="prohibition_agreement"></form>)";
constexpr std::string_view agreedPage = "<html><body>Search reports</body></html>";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Answer {
    int status = 200;
    ReplyKind kind = ReplyKind::body;
    std::string bytes;
};
using Responder = std::function<Answer(const Request&)>;

// Drives a controller the way the program does: pump, answer the request in flight, a second
// later pump again.
struct Driver {
    Db db = Db::openMemory().value();
    Controller controller;
    std::vector<Request> sent;
    std::int64_t clock = now;

    Send send() {
        return [this](const Request& request) { sent.push_back(request); };
    }

    Result<void> start(std::string_view arguments = {}) { return controller.start(db, arguments, clock); }

    // Answers requests until the run waits or ends; `maxRequests` guards against a loop.
    void answerAll(const Responder& responder, std::size_t maxRequests = 1000) {
        for (std::size_t i = 0; i < maxRequests; ++i) {
            const std::size_t before = sent.size();
            ASSERT_TRUE(controller.pump(db, clock, send()));
            if (sent.size() == before) return;
            const Answer answer = responder(sent.back());
            ASSERT_TRUE(
                controller.receive(db, {sent.back().token, answer.status, answer.kind, answer.bytes}, clock));
            ++clock;
        }
        FAIL() << "the run did not settle";
    }

    std::size_t sentTo(std::string_view part) const {
        return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const Request& r) {
            return r.url.find(part) != std::string::npos;
        }));
    }
};

// The official sites as the fixtures have them.
Answer officialSites(const Request& request) {
    static const std::string houseRoster = readFile(fixtures / "house" / "MemberData.xml");
    static const std::string senateRoster = readFile(fixtures / "senate" / "senators_cfm.xml");
    static const std::string index = readFile(fixtures / "house" / "2025FD.zip");
    static const std::string search = readFile(fixtures / "senate" / "search.json");
    static const std::string report =
        testing::extractPdfText(fixtures / "house" / "2026_20033981.pdf").value_or("");
    static const std::string senateReport =
        readFile(fixtures / "senate" / "ptr_029f67f3-121a-406c-bddf-a9a7e7d6267b.html");
    const std::string_view url = request.url;
    if (url.ends_with("MemberData.xml")) return {200, ReplyKind::body, houseRoster};
    if (url.ends_with("senators_cfm.xml")) return {200, ReplyKind::body, senateRoster};
    if (url.ends_with("FD.zip")) return {200, ReplyKind::body, index};
    if (url.ends_with(".pdf")) return {200, ReplyKind::pdfText, report};
    if (url.ends_with("/search/home/"))
        return {200, ReplyKind::body, std::string{request.method == "GET" ? homePage : agreedPage}};
    if (url.ends_with("/search/report/data/")) return {200, ReplyKind::body, search};
    if (url.find("/search/view/ptr/") != std::string_view::npos) return {200, ReplyKind::body, senateReport};
    return {404, ReplyKind::body, "Not found"};
}

std::optional<std::string> meta(Db& db, std::string_view key) { return db.meta(key).value_or(std::nullopt); }

TEST(IngestRun, ReadsArguments) {
    struct Case {
        std::string_view arguments;
        Stage stage;
        bool house;
        bool senate;
        std::int64_t limit;
    };
    const Case cases[] = {
        {"", Stage::houseRoster, true, true, 2000},
        {"senate 10", Stage::senateRoster, false, true, 10},
        {"  House  ", Stage::houseRoster, true, false, 2000},
        {"HOUSE 2000", Stage::houseRoster, true, false, 2000},
    };
    for (const Case& c : cases) {
        Driver run;
        ASSERT_TRUE(run.start(c.arguments)) << c.arguments;
        EXPECT_EQ(run.controller.stage, c.stage) << c.arguments;
        EXPECT_EQ(run.controller.wantHouse, c.house) << c.arguments;
        EXPECT_EQ(run.controller.wantSenate, c.senate) << c.arguments;
        EXPECT_EQ(run.controller.limit, c.limit) << c.arguments;
    }
}

TEST(IngestRun, RefusesBadArguments) {
    const std::pair<std::string_view, Error> cases[] = {
        {"both", Error::InvalidChamber},      {"house 0", Error::InvalidConfig},
        {"house 2001", Error::InvalidConfig}, {"house 10 x", Error::UnexpectedArgument},
        {"house ten", Error::InvalidNumber},
    };
    for (const auto& [arguments, error] : cases) {
        Driver run;
        const auto started = run.start(arguments);
        ASSERT_FALSE(started) << arguments;
        EXPECT_EQ(started.error(), error) << arguments;
        EXPECT_EQ(run.controller.stage, Stage::idle) << arguments;
    }
}

TEST(IngestRun, FetchesEveryHouseYearSinceTheLastRefresh) {
    struct Case {
        std::optional<std::string_view> lastRefresh;
        std::string_view senateStart;
        std::vector<std::uint16_t> years;
    };
    const Case cases[] = {
        {std::nullopt, "2025-01-01", {2025, 2026}},
        {"2026-01-20", "2026-01-13", {2026}},
        {"2022-03-10", "2022-03-03", {2022, 2023, 2024, 2025, 2026}},
        {"2027-01-01", "2025-01-01", {2025, 2026}}, // in the future: as without one
    };
    for (const Case& c : cases) {
        Driver run;
        if (c.lastRefresh) {
            ASSERT_TRUE(ingest_db::setMeta(run.db, "last_refresh_date", *c.lastRefresh));
        }
        ASSERT_TRUE(run.start());
        EXPECT_EQ(run.controller.senateStartDate, std::string{c.senateStart});
        EXPECT_EQ(run.controller.houseYears, c.years);
    }
}

TEST(IngestRun, WalksBothChambersAndFetchesNothingStoredTwice) {
    if (!std::filesystem::exists(fixtures)) FAIL() << "a fixture is missing";
    Driver run;
    ASSERT_TRUE(run.start());
    run.answerAll(officialSites);
    ASSERT_EQ(run.controller.stage, Stage::consentRequired);
    EXPECT_THAT(run.sent[0].url, "https://clerk.house.gov/xml/lists/MemberData.xml");
    EXPECT_EQ(run.sentTo("FD.zip"), 2u);
    EXPECT_EQ(run.sentTo(".pdf"), 56u);
    for (const Request& r : run.sent) EXPECT_EQ(r.pdf, r.url.ends_with(".pdf")) << r.url;

    ASSERT_TRUE(run.controller.grantSenateConsent(run.db, true));
    run.answerAll(officialSites);
    EXPECT_EQ(run.controller.stage, Stage::done);
    EXPECT_EQ(run.sentTo("/search/view/ptr/"), 8u);
    const Request& agreement =
        *std::find_if(run.sent.begin(), run.sent.end(), [](const Request& r) { return r.method == "POST"; });
    EXPECT_EQ(agreement.body, "prohibition_agreement=1&csrfmiddlewaretoken=tok%2Fen%2B1");
    const Request& search = *std::find_if(run.sent.begin(), run.sent.end(), [](const Request& r) {
        return r.url.ends_with("/search/report/data/");
    });
    EXPECT_THAT(search.body, HasSubstr("start=0&length=100&"));
    EXPECT_THAT(search.body, HasSubstr("submitted_start_date=01%2F01%2F2025%2000%3A00%3A00&"));
    EXPECT_EQ(search.referer, "https://efdsearch.senate.gov/search/");
    EXPECT_EQ(run.controller.newFilings, 64u);
    EXPECT_TRUE(run.controller.issues.empty()) << run.controller.issues.front();
    EXPECT_EQ(meta(run.db, "last_refresh_date"), "2026-02-01");
    EXPECT_THAT(meta(run.db, "last_refresh_summary").value_or(""), HasSubstr("64 new filings"));

    // Requests are at least a second apart, and the next run asks for no stored report.
    for (std::size_t i = 1; i < run.sent.size(); ++i) EXPECT_GT(run.sent[i].token, run.sent[i - 1].token);
    run.sent.clear();
    run.clock += 60;
    ASSERT_TRUE(run.start());
    run.answerAll(officialSites);
    ASSERT_TRUE(run.controller.grantSenateConsent(run.db, true));
    run.answerAll(officialSites);
    EXPECT_EQ(run.controller.stage, Stage::done);
    EXPECT_EQ(run.sentTo(".pdf"), 0u);
    EXPECT_EQ(run.sentTo("/search/view/"), 0u);
    EXPECT_EQ(run.controller.newFilings, 0u);
}

TEST(IngestRun, PacesRequestsAndIgnoresStaleReplies) {
    Driver run;
    ASSERT_TRUE(run.start("senate"));
    ASSERT_TRUE(run.controller.pump(run.db, run.clock, run.send()));
    ASSERT_EQ(run.sent.size(), 1u);
    const std::uint64_t token = run.sent[0].token;
    EXPECT_EQ(token >> 56, tokenTag);

    // Another tag, an older token: nothing moves.
    for (const std::uint64_t stale : {(std::uint64_t{0x21} << 56) | (token & 0xffffffffffffff), token - 1}) {
        ASSERT_TRUE(run.controller.receive(run.db, {stale, 200, ReplyKind::body, "x"}, run.clock));
        EXPECT_EQ(run.controller.pendingToken, token);
    }
    const auto pdf = run.controller.receive(run.db, {token, 200, ReplyKind::pdfText, "x"}, run.clock);
    EXPECT_EQ(pdf.error(), Error::BytesResponseExpected);

    ASSERT_TRUE(run.controller.receive(run.db, {token, 500, ReplyKind::body, "oops"}, run.clock));
    EXPECT_EQ(run.controller.stage, Stage::senateHome);
    EXPECT_THAT(run.controller.issues, ElementsAre("Official source HTTP 500; retry on a later refresh."));
    ASSERT_TRUE(run.controller.pump(run.db, run.clock, run.send()));
    ASSERT_TRUE(run.controller.pump(run.db, run.clock, run.send()));
    EXPECT_EQ(run.sent.size(), 1u);
    ASSERT_TRUE(run.controller.pump(run.db, run.clock + 1, run.send()));
    EXPECT_EQ(run.sent.size(), 2u);
}

// Answers `url` with `answer`, everything else as the official sites do.
Responder except(std::string_view part, Answer answer, std::size_t times = 1000) {
    auto left = std::make_shared<std::size_t>(times);
    return [part, answer, left](const Request& request) {
        if (request.url.find(part) != std::string::npos && *left > 0) {
            --*left;
            return answer;
        }
        return officialSites(request);
    };
}

TEST(IngestRun, StopsAChamberThatIsRateLimitedOrChallenged) {
    if (!std::filesystem::exists(fixtures)) FAIL() << "a fixture is missing";
    std::string late(130 * 1024, ' ');
    late += "verify you are human";
    struct Case {
        std::string_view name;
        std::string_view part;
        Answer answer;
        Stage stage; // where the run stands after the failures
        std::string_view issue;
        bool captcha;
    };
    const Case cases[] = {
        {"index 503", "FD.zip", {503, ReplyKind::body, ""}, Stage::consentRequired, "rate limited", false},
        {"pdf 429",
         ".pdf",
         {429, ReplyKind::pdfFailed, ""},
         Stage::consentRequired,
         "House PDF source",
         false},
        {"search 503", "/report/data/", {503, ReplyKind::body, ""}, Stage::done, "rate limited", false},
        {"roster challenge",
         "MemberData",
         {200, ReplyKind::body, "<div class=\"G-RECAPTCHA\">"},
         Stage::consentRequired,
         "CAPTCHA",
         true},
        {"challenge in capitals",
         "/report/data/",
         {403, ReplyKind::body, "VERIFY YOU ARE HUMAN"},
         Stage::done,
         "CAPTCHA",
         true},
    };
    for (const Case& c : cases) {
        Driver run;
        ASSERT_TRUE(run.start());
        const Responder responder = except(c.part, c.answer);
        run.answerAll(responder);
        if (run.controller.stage == Stage::consentRequired && c.stage == Stage::done) {
            ASSERT_TRUE(run.controller.grantSenateConsent(run.db, true));
            run.answerAll(responder);
        }
        EXPECT_EQ(run.controller.stage, c.stage) << c.name;
        EXPECT_THAT(run.controller.issues, Contains(HasSubstr(c.issue))) << c.name;
        EXPECT_EQ(run.controller.captcha, c.captcha) << c.name;
        if (c.part == ".pdf") {
            EXPECT_EQ(run.sentTo(".pdf"), 1u) << c.name;
        }
    }

    // The marker beyond the first 128 KiB is not seen: the roster is read as it is.
    Driver run;
    ASSERT_TRUE(run.start("house"));
    run.answerAll(except("MemberData", {200, ReplyKind::body, late}));
    EXPECT_FALSE(run.controller.captcha);
}

TEST(IngestRun, TriesOneNewSenateSessionPerReport) {
    if (!std::filesystem::exists(fixtures)) FAIL() << "a fixture is missing";
    Driver run;
    ASSERT_TRUE(run.start("senate"));
    // The first report is refused twice: one new session, then it is skipped.
    const Responder responder = except("/search/view/ptr/8f97b859", {403, ReplyKind::body, "Forbidden"}, 2);
    run.answerAll(responder);
    ASSERT_TRUE(run.controller.grantSenateConsent(run.db, true));
    run.answerAll(responder);
    EXPECT_EQ(run.controller.stage, Stage::done);
    EXPECT_EQ(run.sentTo("/search/home/"), 4u); // home and agreement, twice
    EXPECT_THAT(run.controller.issues, ElementsAre("Official source HTTP 403; retry on a later refresh."));
    EXPECT_EQ(run.controller.newFilings, 7u);
    // An incomplete run leaves the Senate's start date where it was.
    EXPECT_EQ(meta(run.db, "last_refresh_date"), std::nullopt);
}

TEST(IngestRun, AnswersTheSenateTerms) {
    Driver run;
    EXPECT_EQ(run.controller.grantSenateConsent(run.db, true).error(), Error::NoConsentPending);
    ASSERT_TRUE(run.start("senate"));
    run.answerAll(except("senators_cfm", {200, ReplyKind::body, "<bad"}));
    ASSERT_EQ(run.controller.stage, Stage::consentRequired);
    ASSERT_TRUE(run.start()); // waiting for the terms is running: nothing changes
    EXPECT_EQ(run.controller.stage, Stage::consentRequired);
    ASSERT_TRUE(run.controller.grantSenateConsent(run.db, false));
    EXPECT_EQ(run.controller.stage, Stage::done);
    EXPECT_THAT(run.controller.issues, Contains("Senate agreement was declined; no consent was submitted."));
}

TEST(IngestRun, ShowsItsStatus) {
    Controller controller;
    EXPECT_EQ(controller.statusLine({}, now),
              "Official disclosures · Ready · 0 filings / 0 new trades · auto refresh off");
    controller.stage = Stage::houseReports;
    controller.newFilings = 3;
    controller.capped = true;
    controller.issue("House PDF HTTP 404; filing will retry on refresh.");
    EXPECT_EQ(controller.statusLine({now - 150, now + 61}, now),
              "Official disclosures · House filings · 3 filings / 0 new trades · capped · checked 2m ago · "
              "next 2m · Warning: House PDF HTTP 404; filing will retry on refresh.");
}

} // namespace
} // namespace congress::ingest
