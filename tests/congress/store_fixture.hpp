// Small stores for the disclosure tests: rows written straight into the tables.
#pragma once

#include "congress/congress.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace congress::testing {

struct TradeSpec {
    std::string_view ticker; // empty for none
    std::string_view txType = "P";
    std::string_view txDate = "2024-01-02";
    std::string_view filedDate = "2024-01-20";
    std::optional<std::int64_t> amountMin = 1001;
    std::optional<std::int64_t> amountMax = 15000;
    std::string_view asset = "Asset";
};

inline void exec(Db& db, const std::string& sql) { ASSERT_TRUE(db.connection().exec(sql)) << sql; }

inline std::int64_t addPolitician(Db& db, std::string_view name, std::string_view party = "D",
                                  std::string_view chamber = "House") {
    auto id = db.upsertPolitician({name, readChamber(chamber), readParty(party)});
    EXPECT_TRUE(id);
    return id.value_or(0);
}

// One filing per call, with its trades numbered from 1.
inline void addFiling(Db& db, std::string_view filingId, std::int64_t politicianId,
                      std::initializer_list<TradeSpec> trades) {
    auto filing = db.connection().prepare(
        "INSERT INTO filings(id,chamber,politician_id,filed_date,url,kind,status,fetched_at) "
        "VALUES(?1,'House',?2,'2024-01-20','https://disclosures-clerk.house.gov/"
        "x.pdf','electronic','parsed',0)");
    ASSERT_TRUE(filing);
    filing->bind(1, filingId).bind(2, politicianId);
    ASSERT_TRUE(filing->run());
    std::int64_t row = 0;
    for (const TradeSpec& trade : trades) {
        auto insert = db.connection().prepare(
            "INSERT INTO "
            "trades(filing_id,row_idx,politician_id,ticker,asset_name,tx_type,amount_min,amount_max,"
            "tx_date,filed_date) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        ASSERT_TRUE(insert);
        insert->bind(1, filingId).bind(2, ++row).bind(3, politicianId);
        if (trade.ticker.empty()) {
            insert->bindNull(4);
        } else {
            insert->bind(4, trade.ticker);
        }
        insert->bind(5, trade.asset).bind(6, trade.txType).bind(7, trade.amountMin).bind(8, trade.amountMax);
        insert->bind(9, trade.txDate).bind(10, trade.filedDate);
        ASSERT_TRUE(insert->run());
    }
}

inline Db memoryDb() {
    auto db = Db::openMemory();
    EXPECT_TRUE(db);
    return std::move(*db);
}

} // namespace congress::testing
