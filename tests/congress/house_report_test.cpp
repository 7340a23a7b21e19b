#include "congress/parsers.hpp"
#include "congress/pdf_text.hpp"

#include <gtest/gtest.h>

namespace congress::parsers {
namespace {

std::string joined(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::vector<ParsedTrade> tradesOf(std::initializer_list<std::string_view> lines) {
    auto report = parseHousePtr(joined(lines));
    EXPECT_TRUE(report);
    return report ? report->trades : std::vector<ParsedTrade>{};
}

std::vector<std::string> assets(const std::vector<ParsedTrade>& trades) {
    std::vector<std::string> names;
    for (const ParsedTrade& trade : trades) names.push_back(trade.assetName);
    return names;
}

TEST(Anchor, FindsTypeDatesAndAmount) {
    const auto found = anchor("P 01/02/2024 01/15/2024 $1,001 - $15,000");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->position, 0u);
    EXPECT_EQ(found->type, TxType::purchase);
    EXPECT_EQ(found->rest, "$1,001 - $15,000");

    const auto partial = anchor("Microsoft Corp (MSFT) S (partial) 02/03/2024 02/10/2024 $15,001 - $50,000");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->type, TxType::salePartial);
    EXPECT_EQ(partial->position, 22u);

    EXPECT_FALSE(anchor("SP 01/02/2024 01/15/2024 $1,001")); // "P" inside a word
    EXPECT_FALSE(anchor("P 01/02/2024"));
    EXPECT_FALSE(anchor("P 13/45/2024 01/15/2024 $1,001"));
}

TEST(ParseHousePtr, ReadsHeaderAndTrades) {
    const auto report = parseHousePtr(joined({
        "Name: Hon. Alex Sample",
        "State/District: CA12",
        "ID Owner Asset Transaction",
        "Type",
        "Date Notification",
        "SP Apple Inc. - Common",
        "Stock (AAPL) [ST] P 01/02/2024 01/15/2024 $1,001 - $15,000",
        "JT Microsoft Corp (MSFT) S (partial) 02/03/2024 02/10/2024 $15,001 - $50,000",
        "Digitally Signed: Hon. Alex Sample , 03/01/2024",
    }));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->filerName, "Alex Sample");
    EXPECT_EQ(report->stateDistrict, "CA12");
    EXPECT_EQ(report->filedDate, "2024-03-01");
    ASSERT_EQ(report->trades.size(), 2u);

    const ParsedTrade& apple = report->trades[0];
    EXPECT_EQ(apple.owner, "Spouse");
    EXPECT_EQ(apple.assetName, "Apple Inc. - Common Stock (AAPL)");
    EXPECT_EQ(apple.assetType, "ST");
    EXPECT_EQ(apple.ticker, "AAPL");
    EXPECT_EQ(apple.type, TxType::purchase);
    EXPECT_EQ(apple.txDate, "2024-01-02");
    EXPECT_EQ(apple.notificationDate, "2024-01-15");
    EXPECT_EQ(apple.amount, (AmountRange{1001, 15000}));
    EXPECT_EQ(apple.row, 1u);

    const ParsedTrade& microsoft = report->trades[1];
    EXPECT_EQ(microsoft.owner, "Joint");
    EXPECT_EQ(microsoft.type, TxType::salePartial);
    EXPECT_EQ(microsoft.ticker, "MSFT");
    EXPECT_EQ(microsoft.row, 2u);
}

TEST(ParseHousePtr, JoinsAmountsSplitOverTwoLines) {
    const auto split = tradesOf({"Fund (VTI) P 01/02/2024 01/15/2024 $1,000,001 -", "$5,000,000"});
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].amount, (AmountRange{1000001, 5000000}));

    const auto over = tradesOf({"Fund (VTI) P 01/02/2024 01/15/2024 Over", "$50,000,000"});
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].amount, (AmountRange{50000001, {}}));

    const auto label = tradesOf({"Fund (VTI) P 01/02/2024 01/15/2024 $1,000,001 -", "F S: New"});
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].amount, (AmountRange{1000001, 1000001}));
}

TEST(ParseHousePtr, KeepsDetailsWithTheirTrade) {
    const auto trades = tradesOf({
        "Fund (VTI) P 01/02/2024 01/15/2024 $1,001 - $15,000",
        "D: Purchased 100 shares of stock",
        "held in custodial account",
        "D: reinvested",
        "C: see note",
        "F S: New",
        "Alphabet Inc. - Class A",
        "(GOOGL) [ST]",
        "S 01/03/2024 01/15/2024 $1,001 - $15,000",
    });
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].comment, "Purchased 100 shares of stock reinvested see note");
    EXPECT_EQ(trades[1].assetName, "Alphabet Inc. - Class A (GOOGL)");
    EXPECT_EQ(trades[1].assetType, "ST");
}

TEST(ParseHousePtr, TypeLineNeedsATradeAndNoPendingAsset) {
    const auto trades = tradesOf({
        "Fund (VTI) P 01/02/2024 01/15/2024 $1,001 - $15,000",
        "[OP]",
        "Option on Index",
        "[CS]",
        "P 01/03/2024 01/15/2024 $1,001 - $15,000",
    });
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].assetType, "OP");
    EXPECT_EQ(trades[1].assetName, "Option on Index");
    EXPECT_EQ(trades[1].assetType, "CS");
}

// After a trade's detail lines an asset may begin with an owner code, end in a type code, or
// stand right before its transaction line; such lines are assets whatever words they hold.
TEST(ParseHousePtr, StartsAssetsAfterDetailLines) {
    const auto trades = tradesOf({
        "Fund (VTI) P 01/02/2024 01/15/2024 $1,001 - $15,000",
        "F S: New",
        "Huntington Bancshares (HBAN) [ST]",
        "S 01/03/2024 01/15/2024 $1,001 - $15,000",
        "F S: New",
        "US Treasury Note 4.25% 2030",
        "P 01/04/2024 01/15/2024 $15,001 - $50,000",
        "F S: New",
        "SP Apple Inc. - Common",
        "Stock (AAPL) [ST] P 01/05/2024 01/15/2024 $1,001 - $15,000",
        "S O: Brokerage IRA",
        "Alphabet Inc. - Class A",
        "Common Stock (GOOGL) [ST] P 01/06/2024 01/15/2024 $1,001 - $15,000",
    });
    EXPECT_EQ(assets(trades),
              (std::vector<std::string>{"Fund (VTI)", "Huntington Bancshares (HBAN)",
                                        "US Treasury Note 4.25% 2030", "Apple Inc. - Common Stock (AAPL)",
                                        "Alphabet Inc. - Class A Common Stock (GOOGL)"}));
    ASSERT_EQ(trades.size(), 5u);
    EXPECT_EQ(trades[1].ticker, "HBAN");
    EXPECT_EQ(trades[2].ticker, std::nullopt);
    EXPECT_EQ(trades[3].owner, "Spouse");
}

TEST(ParseHousePtr, DropsPageNoiseAndHalfCollectedAssets) {
    const auto trades = tradesOf({
        "Half an asset",
        "Filing ID #20012345",
        "ID Owner Asset Transaction",
        "Gains >",
        "$200?",
        "Amount Cap.",
        "Whole asset (WA)",
        "E 01/02/2024 01/15/2024 $1,001 - $15,000",
        "* For the complete list of asset type abbreviations",
        "footnote tail",
        "",
        "Another (ANO)",
        "P 01/02/2024 01/15/2024 $1,001 - $15,000",
    });
    EXPECT_EQ(assets(trades), (std::vector<std::string>{"Whole asset (WA)", "Another (ANO)"}));
    EXPECT_EQ(trades.at(0).type, TxType::exchange);
    EXPECT_EQ(trades.at(0).owner, "Self");
}

TEST(ReadHouseText, SortsScansFromReports) {
    const std::string letters39(39, 'a');
    EXPECT_EQ(readHouseText("").status, FilingStatus::scanned);
    EXPECT_EQ(readHouseText(letters39 + " -- ,, ").status, FilingStatus::scanned);
    const HouseReading read = readHouseText(letters39 + "1");
    EXPECT_EQ(read.status, FilingStatus::parsed);
    ASSERT_TRUE(read.report);
    EXPECT_TRUE(read.report->trades.empty());

    const HouseReading large = readHouseText(std::string(maxHouseText + 1, 'a'));
    EXPECT_EQ(large.status, FilingStatus::error);
    EXPECT_EQ(large.error, "Extracted PDF text exceeded 8 MiB.");
}

TEST(PdfTextClean, DropsControlBytesAndLabelBlanks) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"F S : New\nS O : Broker IRA\n", "F S: New\nS O: Broker IRA\n"},
        {"D : x", "D: x"},
        {"D   : x", "D: x"},
        {std::string_view{"a\0b\fc", 5}, "abc"},
        {"Name : Alex", "Name : Alex"},
        {"LONGLABEL : x", "LONGLABEL : x"},
        {" : x", " : x"},
        {"Moran Wealth IRA (Owner : SP)", "Moran Wealth IRA (Owner : SP)"},
    };
    for (const auto& [raw, cleaned] : cases) EXPECT_EQ(pdf_text::clean(raw), cleaned) << raw;
}

} // namespace
} // namespace congress::parsers
