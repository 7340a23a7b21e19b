#include "congress/ingest.hpp"
#include "congress/ingest_db.hpp"

#include "store_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace congress::ingest {
namespace {

using namespace congress::testing;
using parsers::IndexEntry;
using parsers::ParsedReport;
using parsers::ParsedTrade;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int64_t now = 1706745600; // 2024-02-01
constexpr std::string_view uuid = "0a1b2c3d-0000-4000-8000-00000000abcd";

ParsedTrade line(std::uint32_t row, TxType type, std::optional<std::string> ticker,
                 std::string asset = "Asset") {
    ParsedTrade trade;
    trade.row = row;
    trade.type = type;
    trade.ticker = std::move(ticker);
    trade.assetName = std::move(asset);
    trade.txDate = "2024-01-02";
    trade.amount = AmountRange{1001, 15000};
    return trade;
}

ParsedReport report(std::vector<ParsedTrade> trades) {
    ParsedReport parsed;
    parsed.filedDate = "2024-01-25";
    parsed.trades = std::move(trades);
    return parsed;
}

Controller houseRun(std::string documentId = "20012345") {
    Controller run;
    IndexEntry entry;
    entry.id = std::move(documentId);
    entry.firstName = "Alex";
    entry.lastName = "Sample";
    entry.stateDistrict = "CA12";
    entry.year = 2024;
    entry.date = "2024-01-20";
    run.houseEntries.push_back(entry);
    run.today = "2024-02-01";
    return run;
}

std::int64_t tracked(Db& db, std::string_view name, Chamber chamber = Chamber::house) {
    const std::int64_t id = db.upsertPolitician({name, chamber, Party::unknown}).value();
    EXPECT_TRUE(db.setTracked(id, Tracking::track));
    return id;
}

std::vector<std::string> alertMessages(Db& db) {
    std::vector<std::string> messages;
    const Rows<Alert> alerts = db.alertWindow(AlertScope::all, 0, 100).value();
    for (const Alert& alert : alerts) messages.push_back(alert.message);
    return messages;
}

std::string column(Db& db, const std::string& sql) {
    auto statement = db.connection().prepare(sql);
    EXPECT_TRUE(statement && statement->step().value_or(false)) << sql;
    return statement ? std::string{statement->text(0)} : std::string{};
}

TEST(Store, ReplacesAFilingAndAlertsOnce) {
    Db db = memoryDb();
    tracked(db, "Alex Sample");
    Controller run = houseRun();

    const ParsedReport first = report({line(1, TxType::purchase, "NVDA"), line(2, TxType::sale, "NVDA"),
                                       line(3, TxType::salePartial, "NVDA"), line(4, TxType::sale, "AAPL")});
    ASSERT_TRUE(run.storeHouse(db, first, FilingStatus::parsed, std::nullopt, now));
    EXPECT_THAT(alertMessages(db), ElementsAre("Alex Sample filed 4 trade(s): B NVDA, S NVDA, S AAPL"));

    ASSERT_TRUE(run.storeHouse(db, report({line(1, TxType::exchange, std::nullopt)}), FilingStatus::parsed,
                               std::nullopt, now));
    EXPECT_EQ(db.stats()->trades, 1);
    EXPECT_EQ(db.stats()->filings, 1);
    EXPECT_THAT(alertMessages(db), ElementsAre("Alex Sample filed 4 trade(s): B NVDA, S NVDA, S AAPL"));
    EXPECT_EQ(run.newFilings, 2u);
    EXPECT_EQ(run.newTrades, 5u);
    EXPECT_EQ(run.alerts, 1u);
    EXPECT_EQ(run.changed, 2u);

    const TradeRow stored = db.queryTrades({}).value().at(0);
    EXPECT_EQ(stored.filingId, "house:20012345");
    EXPECT_EQ(stored.url, "https://disclosures-clerk.house.gov/public_disc/ptr-pdfs/2024/20012345.pdf");
    EXPECT_EQ(stored.filedDate, "2024-01-20"); // the index's date comes before the report's
    EXPECT_EQ(stored.txTypeText, "E");
    EXPECT_EQ(stored.state, "CA");
    EXPECT_EQ(db.politicianRows("Alex", 1, PoliticianScope::all, std::nullopt)->at(0).district, "CA12");
}

TEST(Store, WritesAtMostSixAlertTokens) {
    Db db = memoryDb();
    tracked(db, "Alex Sample");
    Controller run = houseRun();
    std::vector<ParsedTrade> lines;
    for (std::uint32_t i = 1; i <= 6; ++i)
        lines.push_back(line(i, TxType::purchase, "T" + std::string(1, char('A' + i))));
    lines.push_back(line(7, TxType::other, std::nullopt, std::string(100, 'x')));
    lines.front().ticker.reset();
    lines.front().assetName = "Treasury Bill";
    ASSERT_TRUE(run.storeHouse(db, report(lines), FilingStatus::parsed, std::nullopt, now));
    EXPECT_THAT(alertMessages(db),
                ElementsAre("Alex Sample filed 7 trade(s): B Treasury Bill, B TC, B TD, B TE, B TF, B TG"));
}

TEST(Store, NamesAndAlertsAPaperSenateFiling) {
    Db db = memoryDb();
    tracked(db, "John Smith Jr.", Chamber::senate);
    Controller run;
    IndexEntry item;
    item.id = "0A1B2C3D-0000-4000-8000-00000000ABCD";
    item.firstName = " JOHN";
    item.lastName = "SMITH,  JR.";
    item.linkText = "Amendment 1 (Paper Report)";
    item.date = "2024-01-31";
    item.paper = true;
    run.senateItems.push_back(cloneSenate(item));

    ASSERT_TRUE(run.storeSenate(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));
    EXPECT_THAT(alertMessages(db), ElementsAre("John Smith Jr. filed a new PTR (paper) on 2024-01-31"));
    EXPECT_EQ(run.scanned, 1u);
    EXPECT_EQ(db.stats()->scanned, 1);
    const std::string id = "senate:" + std::string{uuid};
    EXPECT_EQ(column(db, "SELECT kind||' '||status||' '||is_amendment||' '||url FROM filings WHERE id='" +
                             id + "'"),
              "paper scanned 1 https://efdsearch.senate.gov/search/view/paper/" + std::string{uuid} + "/");
}

TEST(Store, KeepsMixedCaseSenateNamesAsFiled) {
    Db db = memoryDb();
    Controller run;
    IndexEntry item;
    item.id = std::string{uuid};
    item.firstName = "Mary";
    item.lastName = "McDonald, III";
    run.senateItems.push_back(cloneSenate(item));
    run.today = "2024-02-01";
    ASSERT_TRUE(run.storeSenate(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));
    EXPECT_EQ(db.politicianRows("", std::nullopt, PoliticianScope::all, std::nullopt)->at(0).name,
              "Mary McDonald III");
    EXPECT_EQ(column(db, "SELECT filed_date FROM filings"),
              "2024-02-01"); // neither report nor item has a date
}

// A line that fails its checks fails its filing alone: the filing is kept as an error, to be
// fetched again, and the run goes on.
TEST(Store, TurnsAnInvalidLineIntoAnErrorFiling) {
    ParsedTrade falling = line(1, TxType::purchase, "AAPL");
    falling.amount = AmountRange{15000, 1001};
    ParsedTrade unnamed = line(1, TxType::purchase, "AAPL", "");
    ParsedTrade undated = line(1, TxType::purchase, "AAPL");
    undated.txDate = "2024-02-30";
    ParsedTrade unnumbered = line(0, TxType::purchase, "AAPL");
    ParsedTrade huge = line(1, TxType::purchase, "AAPL");
    huge.amount = AmountRange{maxAmount + 1, {}};
    ParsedTrade badNotice = line(1, TxType::purchase, "AAPL");
    badNotice.notificationDate = "soon";
    const std::pair<std::vector<ParsedTrade>, std::string> cases[] = {
        {{falling}, "Trade line 1 is invalid (InvalidRecord); filing will retry."},
        {{unnamed}, "Trade line 1 is invalid (InvalidRecord); filing will retry."},
        {{undated}, "Trade line 1 is invalid (InvalidDate); filing will retry."},
        {{unnumbered}, "Trade line 0 is invalid (InvalidRecord); filing will retry."},
        {{huge}, "Trade line 1 is invalid (InvalidRecord); filing will retry."},
        {{badNotice}, "Trade line 1 is invalid (InvalidDate); filing will retry."},
        {{line(1, TxType::sale, "A"), line(2, TxType::sale, "B"), line(2, TxType::sale, "C")},
         "Trade line 2 is invalid (InvalidRecord); filing will retry."},
    };
    for (const auto& [lines, issue] : cases) {
        Db db = memoryDb();
        tracked(db, "Alex Sample");
        Controller run = houseRun();
        ASSERT_TRUE(run.storeHouse(db, report(lines), FilingStatus::parsed, std::nullopt, now)) << issue;
        EXPECT_THAT(run.issues, ElementsAre(issue));
        EXPECT_EQ(db.stats()->trades, 0);
        EXPECT_EQ(column(db, "SELECT status||': '||error FROM filings"), "error: " + issue);
        EXPECT_THAT(alertMessages(db), ElementsAre("New congressional trade disclosure"));
        EXPECT_FALSE(db.knownFiling("house:20012345").value());

        // The next run reads it properly and writes the alert it was due.
        ASSERT_TRUE(run.storeHouse(db, report({line(1, TxType::purchase, "AAPL")}), FilingStatus::parsed,
                                   std::nullopt, now));
        EXPECT_THAT(alertMessages(db), ElementsAre("Alex Sample filed 1 trade(s): B AAPL"));
    }
}

TEST(Store, LeavesOutAnInvalidFilingAndRecordsFailures) {
    Db db = memoryDb();
    Controller run = houseRun();
    run.houseEntries.front().date = "2024-13-01";
    ASSERT_TRUE(run.storeHouse(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));
    EXPECT_THAT(run.issues, ElementsAre("Filing house:20012345 was not stored: InvalidDate"));
    EXPECT_EQ(db.stats()->filings, 0);

    run.houseEntries.front().date = "2024-01-20";
    ASSERT_TRUE(run.storeHouse(db, std::nullopt, FilingStatus::error, "Document is not a PDF.", now));
    ASSERT_TRUE(run.storeHouse(db, std::nullopt, FilingStatus::error, std::nullopt, now));
    EXPECT_THAT(run.issues, ElementsAre(HasSubstr("not stored"), "Document is not a PDF.",
                                        "Disclosure parser failed; filing will retry."));
    EXPECT_EQ(column(db, "SELECT kind||' '||status FROM filings"), "electronic error");

    run.houseEntries.front().year = 1980;
    EXPECT_EQ(run.storeHouse(db, std::nullopt, FilingStatus::scanned, std::nullopt, now).error(),
              Error::InvalidSelection);
    run.processedHouse = 1;
    EXPECT_EQ(run.storeHouse(db, std::nullopt, FilingStatus::scanned, std::nullopt, now).error(),
              Error::InvalidIndex);
}

TEST(Store, StopsOnDatabaseFailuresAndKeepsNothing) {
    Db db = memoryDb();
    Controller run = houseRun();
    exec(db, "DROP TABLE trades");
    EXPECT_EQ(run.storeHouse(db, report({line(1, TxType::purchase, "AAPL")}), FilingStatus::parsed,
                             std::nullopt, now)
                  .error(),
              Error::DatabaseError);
    EXPECT_EQ(column(db, "SELECT COUNT(*) FROM filings"), "0");
    EXPECT_EQ(run.newFilings, 0u);
}

TEST(Store, NamesHouseFilersFromTheRoster) {
    parsers::RosterMember sample;
    sample.displayName = " Alexandra Q. Sample ";
    sample.firstName = "Alexandra";
    sample.lastName = "Sample Jr.";
    sample.district = "CA12";
    sample.bioguide = "S000001";
    sample.party = Party::democrat;
    parsers::RosterMember other = sample;
    other.displayName = "Pat Jones";
    other.lastName = "Jones";
    other.district = "TX07";
    other.bioguide = "J000001";

    Db db = memoryDb();
    Controller run = houseRun();
    run.houseEntries.push_back(run.houseEntries.front());
    run.houseEntries.back().id = "20012346";
    run.houseEntries.back().stateDistrict = "TX07"; // the district's member has another name
    run.roster = {sample, other};
    ASSERT_TRUE(run.storeHouse(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));
    run.processedHouse = 1;
    ASSERT_TRUE(run.storeHouse(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));

    const auto politicians = db.politicianRows("", std::nullopt, PoliticianScope::all, std::nullopt).value();
    ASSERT_EQ(politicians.size(), 1u);
    EXPECT_EQ(politicians[0].name, "Alexandra Q. Sample");
    EXPECT_EQ(politicians[0].party, Party::democrat);
    EXPECT_EQ(politicians[0].bioguide, "S000001");
    EXPECT_EQ(db.stats()->filings, 2);
}

TEST(ApplyRoster, MergesRowsOfOneMember) {
    Db db = memoryDb();
    exec(db, "INSERT INTO politicians(id,name,chamber,party,bioguide) VALUES(1,'C Sample','Senate','?','C1'),"
             "(2,'Cleo Sample','House','D','C1'),(3,'CLEO "
             "SAMPLE','Senate','?','C1'),(4,'Unrelated','House','R',NULL)");
    addFiling(db, "house:1", 2, {{"AAPL"}});
    addFiling(db, "senate:1", 3, {{"MSFT"}, {"NVDA"}});
    exec(db, "INSERT INTO tracked VALUES(2),(3)");
    exec(db, "INSERT INTO alerts(politician_id,filing_id,created_at,message) VALUES(3,'senate:1',0,'m')");

    parsers::RosterMember cleo;
    cleo.displayName = "Cleo Sample";
    cleo.chamber = Chamber::senate;
    cleo.party = Party::republican;
    cleo.state = "WV";
    cleo.bioguide = "C1";
    parsers::RosterMember newcomer = cleo;
    newcomer.displayName = "New Member";
    newcomer.bioguide = "N1";
    parsers::RosterMember unidentified = cleo;
    unidentified.bioguide.reset();

    const auto counts = ingest_db::applyRoster(db, std::vector{cleo, newcomer, unidentified});
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->merged, 2u);
    EXPECT_EQ(counts->updated, 1u);
    EXPECT_EQ(counts->inserted, 1u);
    // The lowest row is kept under the roster's spelling, with everything of the other two.
    EXPECT_EQ(column(db, "SELECT group_concat(id, ' ') FROM (SELECT id FROM politicians ORDER BY id)"),
              "1 4 5");
    EXPECT_EQ(column(db, "SELECT name||' '||party||' '||state FROM politicians WHERE id=1"),
              "Cleo Sample R WV");
    EXPECT_EQ(column(db, "SELECT group_concat(DISTINCT politician_id) FROM trades"), "1");
    EXPECT_EQ(column(db, "SELECT group_concat(DISTINCT politician_id) FROM filings"), "1");
    EXPECT_EQ(column(db, "SELECT group_concat(politician_id) FROM tracked"), "1");
    EXPECT_EQ(column(db, "SELECT group_concat(politician_id) FROM alerts"), "1");
    EXPECT_EQ(column(db, "SELECT bioguide FROM politicians WHERE id=5"), "N1");

    const auto again = ingest_db::applyRoster(db, std::vector{cleo});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->updated, 0u);
}

TEST(IngestDb, SetsMetaValues) {
    Db db = memoryDb();
    ASSERT_TRUE(ingest_db::setMeta(db, "last_refresh_date", "2024-03-10"));
    ASSERT_TRUE(ingest_db::setMeta(db, "last_refresh_date", "2024-03-11"));
    EXPECT_EQ(db.meta("last_refresh_date").value(), "2024-03-11");
}

TEST(Controller, BoundsItsIssues) {
    Controller run;
    for (std::size_t i = 0; i < maxIssues + 5; ++i) run.issue("x");
    EXPECT_EQ(run.issues.size(), maxIssues);
    Controller fresh;
    ASSERT_TRUE(fresh.issueError("House index ZIP", Error::MissingIndex));
    EXPECT_THAT(fresh.issues, ElementsAre("House index ZIP: MissingIndex"));
    EXPECT_EQ(fresh.issueError(std::string(maxIssueBytes, 'p'), Error::MissingIndex).error(),
              Error::NoSpaceLeft);
}

TEST(IngestText, ComparesWithoutCase) {
    EXPECT_TRUE(contains(R"(<input NAME="prohibition_agreement">)", "name=\"prohibition_agreement\""));
    EXPECT_FALSE(contains("short", "longer needle"));
    EXPECT_TRUE(nameSuffix("JR"));
    EXPECT_FALSE(nameSuffix("hon"));
}

} // namespace
} // namespace congress::ingest
