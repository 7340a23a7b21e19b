#include "congress/congress_prefs.hpp"

#include "json/value.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <string>

namespace congress::congress_prefs {
namespace {

Congress restored(std::string_view text) {
    auto document = json::parse(text);
    EXPECT_TRUE(document) << text;
    auto record = restore(*document);
    EXPECT_TRUE(record) << text;
    return record ? *record : Congress{};
}

bool rejected(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return false;
    const auto record = restore(*document);
    return !record && record.error() == Error::InvalidPanePreferences;
}

TEST(CongressPrefs, WritesEveryKeyInOrderAndReadsItBack) {
    Congress record;
    record.view = CongressView::profile;
    record.page = 3;
    record.verticalOffset = 48;
    record.continuousScroll = true;
    record.scrollRegion = ScrollRegion::rows;
    record.scrollHeaderHeight = 95;
    record.profileId = 42;
    record.profileName = "Nancy Pelosi";
    record.ticker = "NVDA";
    record.party = Party::democrat;
    record.side = TxType::salePartial;
    record.tickersOnly = true;

    json::Writer writer;
    writer.value(write(record));
    EXPECT_EQ(writer.text(),
              R"({"view":"profile","page":3,"horizontal_offset":0e0,"vertical_offset":4.8e1,)"
              R"("continuous_scroll":true,"scroll_region":"rows","scroll_header_height":9.5e1,)"
              R"("unseen_only":false,"profile_id":42,"profile_name":"Nancy Pelosi","query":"",)"
              R"("ticker":"NVDA","party":"democrat","chamber":null,"side":"sale_partial",)"
              R"("tracked_only":false,"tickers_only":true})");
    EXPECT_EQ(restored(writer.text()), record);
}

TEST(CongressPrefs, MissingKeysTakeTheirZeroValue) {
    const Congress legacy = restored(R"({"page":3})");
    EXPECT_EQ(legacy.page, 3u);
    EXPECT_FALSE(legacy.continuousScroll);
    EXPECT_EQ(legacy.scrollRegion, ScrollRegion::legacy);
    EXPECT_EQ(legacy.view, CongressView::feed);
    EXPECT_EQ(restored(R"({"scroll_region":null,"scroll_header_height":null})"), Congress{});
}

TEST(CongressPrefs, RejectsBrokenDocuments) {
    const std::string longTicker(32, 'A');
    const std::string cases[] = {
        R"({"view":"profile","profile_name":""})",
        R"({"view":"profile","profile_name":" \t "})",
        R"({"profile_id":0})",
        R"({"page":1000001})",
        R"({"horizontal_offset":5001})",
        R"({"vertical_offset":-1})",
        R"({"view":"chart"})",
        R"({"side":"sell"})",
        R"({"query":"a\u0000b"})",
        R"({"ticker":")" + longTicker + R"("})",
        R"({"tracked_only":"yes"})",
        R"([])",
    };
    for (const std::string& text : cases) EXPECT_TRUE(rejected(text)) << text;
    EXPECT_EQ(restored(R"({"view":"profile","profile_id":7})").profileId, 7);
}

} // namespace
} // namespace congress::congress_prefs
