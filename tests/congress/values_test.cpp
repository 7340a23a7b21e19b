#include "congress/congress.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace congress {
namespace {

TEST(TxType, ReadsFiledSideTexts) {
    const std::pair<std::string_view, TxType> cases[] = {
        {"  SALE (PARTIAL) \t", TxType::salePartial},
        {"s (partial)", TxType::salePartial},
        {"Sale (Full)", TxType::sale},
        {"S", TxType::sale},
        {"purchase", TxType::purchase},
        {"P", TxType::purchase},
        {"exchange", TxType::exchange},
        {"buy", TxType::other},
        {"", TxType::other},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(parseTxType(text), type) << text;
}

TEST(AmountRange, ReadsFiledAmounts) {
    const std::pair<std::string_view, std::optional<AmountRange>> cases[] = {
        {"$1,001 - $15,000", AmountRange{1001, 15000}},
        {"Over $1,000,000", AmountRange{1000001, {}}},
        {"$ 250,001 -  $500,000", AmountRange{250001, 500000}},
        {"$15,000", AmountRange{15000, 15000}},
        {"$15,000 - $1,001", std::nullopt},
        {"$ - $15,000", std::nullopt},
        {"$1 - $2 - $3", std::nullopt},
        {"None disclosed", std::nullopt},
        // The store's columns hold signed 64-bit values: larger amounts are unreadable and the
        // step past the top of an open range saturates.
        {"Over $9,223,372,036,854,775,807", AmountRange{maxAmount, {}}},
        {"$9,223,372,036,854,775,808", std::nullopt},
        {"Over $18,446,744,073,709,551,615", std::nullopt},
        {"$0 - $0", AmountRange{0, 0}},
        {"over $0", AmountRange{1, {}}},
    };
    for (const auto& [text, range] : cases) EXPECT_EQ(AmountRange::parse(text), range) << text;
}

TEST(PoliticianNameParts, SplitsOnUnicodeSpace) {
    const auto parts = politicianNameParts("\u00a0 Alex\u2003Q. Sample \u3000");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->trimmed, "Alex\u2003Q. Sample");
    EXPECT_EQ(parts->lastWord, "Sample");

    const auto empty = politicianNameParts(" \t ");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->trimmed, "");
    EXPECT_EQ(empty->lastWord, "");

    EXPECT_EQ(politicianNameParts("\xff").error(), Error::InvalidUtf8);
}

TEST(StoredTexts, ReadPartyAndChamber) {
    EXPECT_EQ(readParty("ID"), Party::independent);
    EXPECT_EQ(readParty("X"), Party::unknown);
    EXPECT_EQ(partyText(readParty("X")), "?");
    EXPECT_EQ(readChamber("Senate"), Chamber::senate);
    EXPECT_EQ(readChamber("senate"), Chamber::house);
}

TEST(FailureText, WordsTheStoreErrors) {
    EXPECT_EQ(failureText(Error::DatabaseOpenFailed),
              "No disclosure snapshot found. Import a real House/Senate database to begin.");
    EXPECT_EQ(failureText(Error::StoreNotEmpty),
              "The isolated database already contains disclosures; it was not replaced.");
    // Every other error by its name.
    EXPECT_EQ(failureText(Error::DatabaseError), "DatabaseError");
    EXPECT_EQ(failureText(Error::OutOfMemory), "OutOfMemory");
    EXPECT_EQ(failureText(Error::CongressUnavailable), "CongressUnavailable");
}

} // namespace
} // namespace congress
