#include "congress/calendar.hpp"
#include "congress/parsers.hpp"

#include <gtest/gtest.h>

namespace congress::parsers {
namespace {

std::optional<std::string> dateOf(std::string_view text) { return usDateText(text); }

TEST(UsDate, FindsTheFirstDate) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"Filed 12/05/2023, 3:14 PM", "2023-12-05"},
        {"1/2/24", "2024-01-02"},
        {"Digitally Signed: Hon. Alex Sample , 02/12/2026", "2026-02-12"},
        {"2/29/2024", "2024-02-29"},
        {"no date here", std::nullopt},
        {"2/30/2024", std::nullopt},
        // A try starts only at a run's first digit, so an impossible date is not read from
        // its tail ("3/01/2024").
        {"13/01/2024", std::nullopt},
        {"13/01/2024 or 01/02/2024", "2024-01-02"},
        {"12/31/1969", std::nullopt},
        {"1/1/10000", std::nullopt},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(dateOf(text), date) << text;
}

TEST(Calendar, ReadsAndWritesDateTexts) {
    EXPECT_EQ(calendar::parseDate(" \"2024-01-31\"\n"), calendar::dateTimestamp(2024, 1, 31));
    EXPECT_EQ(calendar::parseDate("1/31/2024"), calendar::dateTimestamp(2024, 1, 31));
    EXPECT_EQ(calendar::parseDate("2023-02-29").error(), base::Error::InvalidDate);
    EXPECT_EQ(calendar::parseDate("2023-x-01").error(), base::Error::InvalidCharacter);
    EXPECT_EQ(calendar::parseDate("2023-01").error(), base::Error::InvalidDate);
    EXPECT_EQ(calendar::dateText(*calendar::dateTimestamp(9999, 12, 31)), "9999-12-31");
    EXPECT_EQ(calendar::dateText(0), "1970-01-01");
    EXPECT_EQ(calendar::dateText(calendar::lastSecond + 1), "9999-12-31");
    EXPECT_EQ(calendar::dateText(*calendar::dateTimestamp(2000, 2, 29) + 86399), "2000-02-29");
}

TEST(NormalizeTicker, AcceptsTickerShapes) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {" brk/b ", "BRK.B"},    {"BF B", "BF.B"},        {"aapl", "AAPL"},
        {"--", std::nullopt},    {"N/A1", std::nullopt},  {"GOOGLE", std::nullopt},
        {"A.B.C", std::nullopt}, {"BRKB1", std::nullopt}, {"ABCDEFGHI", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, ticker] : cases) EXPECT_EQ(normalizeTicker(text), ticker) << text;
}

TEST(TickerFromAsset, TakesTheLastTickerGroupOrAnExchangeWord) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"Apple Inc. - Common Stock (AAPL) [ST]", "AAPL"},
        {"Total Market Fund (ETF) (VTI)", "VTI"},
        {"SPDR S&P 500 NYSEARCA: SPY", "SPY"},
        {"Cash (USD)", "USD"},
        {"Bitcoin (CRYPTO:BTC)", std::nullopt},
        {"Fund (Class A", std::nullopt},
        {"NASDAQ:", std::nullopt},
        {"NASDAQ: 1234", std::nullopt},
        {"US Treasury Bill", std::nullopt},
    };
    for (const auto& [text, ticker] : cases) EXPECT_EQ(tickerFromAsset(text), ticker) << text;
}

} // namespace
} // namespace congress::parsers
