#include "command/command.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace command {
namespace {

using std::string_view;

// Stands in for the chart's study parser: periods must be digits, and "long" labels run long.
Result<std::string> studyLabel(string_view tag, string_view args) {
    if (args == "long") return std::string(200, 'x');
    if (args.find_first_not_of("0123456789 ") != string_view::npos) return base::fail(Error::InvalidInput);
    std::string label;
    for (const char c : tag) label += static_cast<char>(c - 'a' + 'A');
    if (tag == "macd" && args.empty()) return label + " 12 26 9";
    return args.empty() ? label : label + ' ' + std::string{args};
}

class HintTest : public ::testing::Test {
protected:
    Registry registry;
    HintContext context{registry, studyLabel};
};

TEST_F(HintTest, SaysWhatTheDraftDoes) {
    const std::pair<string_view, string_view> cases[] = {
        {"", hintPrompt},
        {"<GO>", hintPrompt},
        // The market key of a security with a venue contract is the contract.
        {"AAPL", "Load xyz:AAPL — Apple Inc"},
        {"AAPL SMA 20", "xyz:AAPL: Toggle SMA 20"},
        {"BTC", "Load BTC — Bitcoin / US Dollar"},
        {"ETH 1h", "ETH: Interval 1 hour"},
        {"SPX NEWS", "SPX Index: News headlines"},
        {"NEWS", "News headlines"},
        {"5", "Interval 5 minutes"},
        {"1M", "Interval 1 month"},
        {"RANGE 1m", "Show 1M"},
        {"RANGE 2D", hintUnrecognised},
        {"SPLIT", "Split "},
        {"THEME", "Theme "},
        {"LINK OFF", "Link focused pane to the OFF group"}, // the hint's own word tests
        {"link none", "Unlink focused pane"},
        {"MACD", "Toggle MACD 12 26 9"},
        {"SMA x", hintUnrecognised},
        {"CLEAR DRAWINGS", "Remove all drawings"},
        {"CLEAR", "Remove all indicators"},
        {"CMP off", "Remove comparison"},
        {"CMP MSFT", "Compare with MSFT"},
        {"POL", "Politicians"},
        {"POL Pelosi", "Politician profile: Pelosi"},
        {"TRACK Pelosi", "Track Pelosi (alert on new filings)"},
        {"WATCH ADD AAPL", "Add AAPL to watchlist"},
        {"WL DEL AAPL", "Remove AAPL from watchlist"},
        {"BUY BTC 0.5", "Order ticket: Buy BTC 0.5"},
        {"SELL", "Order ticket: Sell"},
        {"MODE real", "Choose LIVE trading in wallet settings"},
        {"PAPER", "Use TESTNET trading"},
        {"MODE", "Choose TESTNET or LIVE trading"},
        {"PORT SETUP", "Crypto wallet settings"},
        {"LAYOUT", "Saved layouts"},
        {"LAYOUT Desk", "Layout Desk"},
        {"NEW", "Add a chart pane"},
        {"SB", "Toggle the sidebar"},
        {"AAPL FOO", hintUnrecognised},
        {"SPX", hintUnrecognised}, // no venue contract
        // A security the registry does not hold yet, as the command would register it.
        {"ZZZZ NEWS", "ZZZZ US Equity: News headlines"},
        {"ZZZZ", hintUnrecognised},
        {"#bad NEWS", hintUnrecognised},
    };
    for (const auto& [draft, text] : cases) EXPECT_EQ(hint(context, draft), text) << draft;
}

TEST_F(HintTest, KeepsWithinItsBounds) {
    EXPECT_EQ(hint(context, std::string(maxCommandBytes + 1, 'A')), hintTooLong);
    EXPECT_EQ(hint(context, string_view{"AAPL\0", 5}), hintUnrecognised);
    EXPECT_EQ(hint(context, "AAPL \xff"), hintUnrecognised);
    // A wording too long for the hint gives way to its short form ...
    EXPECT_EQ(hint(context, "TITLE " + std::string(4090, 'a')), "Rename tab");
    // ... and a hint too long with its market key says so.
    EXPECT_EQ(hint(context, "BTC TITLE " + std::string(4080, 'a')), hintOverflow);
    // Study labels are cut to 128 bytes.
    EXPECT_EQ(hint(context, "SMA long"), "Toggle " + std::string(128, 'x'));
}

TEST_F(HintTest, DraftKeepsItsStatus) {
    Draft draft;
    EXPECT_TRUE(draft.update("AAPL"));
    EXPECT_FALSE(draft.update("AAPL"));
    EXPECT_EQ(draft.hint(context), "Load xyz:AAPL — Apple Inc");

    EXPECT_TRUE(draft.update(std::string(maxCommandBytes + 1, 'A')));
    EXPECT_EQ(draft.status(), DraftStatus::tooLong);
    EXPECT_EQ(draft.text(), "");
    EXPECT_EQ(draft.hint(context), hintTooLong);
    EXPECT_FALSE(draft.update(std::string(maxCommandBytes + 2, 'B')));

    EXPECT_TRUE(draft.update(string_view{"\0", 1}));
    EXPECT_EQ(draft.status(), DraftStatus::unrecognised);
    EXPECT_EQ(draft.hint(context), hintUnrecognised);

    EXPECT_TRUE(draft.update(""));
    EXPECT_EQ(draft.status(), DraftStatus::valid);
    EXPECT_EQ(draft.hint(context), hintPrompt);
}

} // namespace
} // namespace command
