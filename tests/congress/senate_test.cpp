#include "congress/ingest.hpp"
#include "congress/parsers.hpp"

#include <gtest/gtest.h>

namespace congress::parsers {
namespace {

using base::Error;

constexpr std::string_view uuid = "0a1b2c3d-0000-4000-8000-00000000abcd";

std::string searchRow(std::string_view href, std::string_view received = "01/31/2024") {
    return "[\"Alex\",\"Sample\",\"Sample, Alex (Senator)\",\"<a href=\\\"" + std::string{href} +
           "\\\" target=\\\"_blank\\\">Periodic Transaction Report for 01/30/2024</a>\",\"" +
           std::string{received} + "\"]";
}

TEST(ParseSenateSearch, ReadsReportRows) {
    const std::string reply = "{\"recordsTotal\": 120, \"result\": \"ok\", \"data\": [" +
                              searchRow("/search/view/ptr/" + std::string{uuid} + "/") + "," +
                              searchRow("/search/view/paper/" + std::string{uuid}) + "," +
                              searchRow("/search/view/annual/" + std::string{uuid} + "/") + "," +
                              searchRow("/search/view/ptr/short/") + ",[\"too\",\"short\"],7]}";
    const auto page = parseSenateSearch(reply);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 120u);
    ASSERT_EQ(page->entries.size(), 2u);

    const IndexEntry& report = page->entries[0];
    EXPECT_EQ(report.id, uuid);
    EXPECT_EQ(report.firstName, "Alex");
    EXPECT_EQ(report.office, "Sample, Alex (Senator)");
    EXPECT_EQ(report.linkText, "Periodic Transaction Report for 01/30/2024");
    EXPECT_EQ(report.date, "2024-01-31");
    EXPECT_EQ(report.url, "https://efdsearch.senate.gov/search/view/ptr/" + std::string{uuid} + "/");
    EXPECT_FALSE(report.paper);
    EXPECT_TRUE(page->entries[1].paper);

    EXPECT_EQ(ingest::rawRows(reply), 6u);
}

TEST(ParseSenateSearch, RefusesOtherReplies) {
    const std::pair<std::string_view, Error> cases[] = {
        {R"({"result": "error", "data": []})", Error::ProviderError},
        {R"({"data": {}})", Error::MalformedResponse},
        {R"([1, 2])", Error::MalformedResponse},
        {R"({"data": [)", Error::UnexpectedEndOfInput},
    };
    for (const auto& [reply, error] : cases) EXPECT_EQ(parseSenateSearch(reply).error(), error) << reply;
    EXPECT_EQ(parseSenateSearch(R"({"result": "", "data": []})")->total, 0u);
    EXPECT_EQ(ingest::rawRows(R"({"rows": []})").error(), Error::MalformedResponse);
}

std::string reportPage(std::string_view header, std::string_view rows) {
    return "<h2 class=\"filedReport\">The Honorable Alex\n Sample (Sample, Alex)</h2>"
           "<p><strong class=\"noWrap\"><i class=\"fa\"></i> Filed  01/31/2024 @ 10:54 AM</strong></p>"
           "<table class=\"other\"><tr><td>menu</td></tr></table>"
           "<table><thead><tr>" +
           std::string{header} + "</tr></thead><tbody>" + std::string{rows} + "</tbody></table>";
}

constexpr std::string_view fullHeader =
    "<th>#</th><th>Transaction Date</th><th>Owner</th><th>Ticker</th><th>Asset Name</th><th>Asset Type</th>"
    "<th>Type</th><th>Amount</th><th>Comment</th>";

std::string row(std::string_view number, std::string_view ticker, std::string_view asset,
                std::string_view comment = "--") {
    return "<tr><td>" + std::string{number} +
           "</td><td>\n 01/15/2024\n</td><td>Spouse</td><td><a href=\"#\">" + std::string{ticker} +
           "</a></td><td>" + std::string{asset} +
           "</td><td>Stock</td><td>Sale (Partial)</td><td>$1,001 - $15,000</td><td>" + std::string{comment} +
           "</td></tr>";
}

TEST(ParseSenatePtr, ReadsTheTransactionTable) {
    const std::string page =
        reportPage(fullHeader, row("3", "CEG", "Constellation") + row("1", "AAPL", "Apple") +
                                   row("", "--", "Bond <div class=\"text-muted\">Rate: 4%</div>") +
                                   "<tr><td>2</td><td>pending</td></tr>");
    const auto report = parseSenatePtr(page);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->filerName, "Alex Sample");
    EXPECT_EQ(report->filedDate, "2024-01-31");
    EXPECT_EQ(report->stateDistrict, std::nullopt);
    ASSERT_EQ(report->trades.size(), 3u);

    // Sorted by row number; the unnumbered row took the next number by arrival.
    EXPECT_EQ(report->trades[0].row, 1u);
    EXPECT_EQ(report->trades[0].ticker, "AAPL");
    EXPECT_EQ(report->trades[1].row, 3u);
    EXPECT_EQ(report->trades[1].ticker, "CEG");
    const ParsedTrade& bond = report->trades[2];
    EXPECT_EQ(bond.row, 3u);
    EXPECT_EQ(bond.ticker, std::nullopt);
    EXPECT_EQ(bond.assetName, "Bond");
    EXPECT_EQ(bond.comment, "Rate: 4%");
    EXPECT_EQ(bond.owner, "Spouse");
    EXPECT_EQ(bond.assetType, "Stock");
    EXPECT_EQ(bond.type, TxType::salePartial);
    EXPECT_EQ(bond.txDate, "2024-01-15");
    EXPECT_EQ(bond.amount, (AmountRange{1001, 15000}));
}

TEST(ParseSenatePtr, JoinsCommentsAndToleratesMissingColumns) {
    const std::string header = "<th>Transaction Date</th><th>Asset Name</th>";
    const auto report = parseSenatePtr(
        reportPage(header, "<tr><td>01/15/2024</td><td>Fund <div class=\"text-muted\">Note</div></td></tr>"));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->trades.size(), 1u);
    EXPECT_EQ(report->trades[0].comment, "Note");
    EXPECT_EQ(report->trades[0].owner, std::nullopt);
    EXPECT_EQ(report->trades[0].type, TxType::other);

    const auto joined = parseSenatePtr(
        reportPage(fullHeader, row("1", "T", "Fund <div class=\"text-muted\">Note</div>", "Gift")));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->trades[0].comment, "Gift; Note");

    EXPECT_EQ(parseSenatePtr(reportPage("<th>Transaction Date</th><th>Ticker</th>", "")).error(),
              Error::MalformedResponse);
    EXPECT_EQ(parseSenatePtr("<table><tr><td>no transactions</td></tr></table>").error(),
              Error::MalformedResponse);
}

TEST(FilingTexts, BuildAddressesAndKeys) {
    EXPECT_EQ(housePdfUrl(2024, "20024542"),
              "https://disclosures-clerk.house.gov/public_disc/ptr-pdfs/2024/20024542.pdf");
    EXPECT_EQ(housePdfUrl(1989, "1").error(), Error::InvalidSelection);
    EXPECT_EQ(housePdfUrl(2024, "").error(), Error::InvalidSelection);
    EXPECT_EQ(housePdfUrl(2024, "12a").error(), Error::InvalidSelection);
    EXPECT_EQ(housePdfUrl(2024, std::string(33, '1')).error(), Error::InvalidSelection);
    EXPECT_EQ(filingKey(Chamber::senate, uuid), "senate:" + std::string{uuid});
    EXPECT_EQ(filingKey(Chamber::house, std::string(58, '1')).error(), Error::NoSpaceLeft);
    EXPECT_EQ(httpIssue(403), "Official source HTTP 403; retry on a later refresh.");

    IndexEntry item;
    item.id = "0A1B2C3D-0000-4000-8000-00000000ABCD";
    item.paper = true;
    EXPECT_EQ(ingest::cloneSenate(item).url,
              "https://efdsearch.senate.gov/search/view/paper/" + std::string{uuid} + "/");
}

} // namespace
} // namespace congress::parsers
