#include "command/command.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace command {
namespace {

using std::string_view;
namespace securities = market::securities;

std::size_t addVenueMarket(Registry& registry, string_view key, string_view contract, string_view name) {
    const Symbol market{key,
                        "",
                        contract,
                        name,
                        name,
                        1,
                        securities::SecurityClass::crypto,
                        securities::SecurityGroup::crypto};
    return securities::registerNativeSymbol(registry, market).value();
}

TEST(Suggestions, WritesRowsAsJson) {
    const Registry registry;
    const auto rows = suggestions(registry, "bitcoin");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].security, registry.find("BTCUSD"));
    EXPECT_EQ(suggestionsJson(rows),
              R"([{"label":"BTC","detail":"Bitcoin / US Dollar","command":"BTC Curncy",)"
              R"("key":"BTC","name":"Bitcoin / US Dollar","asset_class":"Crypto"}])");
    EXPECT_EQ(suggestionsJson({}), "[]");
}

TEST(Suggestions, OffersOnlyWhileATickerIsTyped) {
    const Registry registry;
    for (const string_view draft : {"", "<GO>", "NEWS", "BTC NEWS", "5"})
        EXPECT_TRUE(suggestions(registry, draft).empty()) << draft;
    EXPECT_TRUE(suggestions(registry, std::string(maxCommandBytes + 1, 'a')).empty());
    EXPECT_TRUE(suggestions(registry, "btc\xff").empty());
    // A text that fails to parse is searched all the same.
    EXPECT_EQ(suggestions(registry, "xyz").size(), 4u);
}

TEST(Suggestions, KeepsEightRowsWithDistinctMarketKeys) {
    Registry registry;
    // Contracts compare exactly, so a venue market "btc" is another security with the market key "btc".
    addVenueMarket(registry, "BTCX", "btc", "Bitcoin copy");
    const auto btc = suggestions(registry, "btc");
    ASSERT_EQ(btc.size(), 1u);
    EXPECT_EQ(btc[0].key, "BTC");

    const auto dollars = suggestions(registry, "us dollar");
    EXPECT_EQ(dollars.size(), maxSuggestions);
    std::set<std::string> keys;
    for (const SuggestionRow& row : dollars) keys.insert(row.key);
    EXPECT_EQ(keys.size(), dollars.size());
}

TEST(Suggestions, ChoosingARowOpensItsSecurity) {
    Registry registry;
    const std::size_t wormhole = addVenueMarket(registry, "W", "W", "Wormhole");
    const std::pair<string_view, std::size_t> cases[] = {
        {"wormhole", wormhole},
        {"chainlink", registry.find("LINKUSD").value()},
        {"apple", 0},
    };
    for (const auto& [draft, index] : cases) {
        const auto rows = suggestions(registry, draft);
        ASSERT_EQ(rows.size(), 1u) << draft;
        EXPECT_EQ(rows[0].security, index) << draft;
        // The native layer runs the row's command text as typed.
        const std::string normalised = normalize(rows[0].command).value();
        const auto parsed = parseAndRegister(registry, normalised);
        ASSERT_TRUE(parsed) << rows[0].command;
        EXPECT_EQ(parsed->security, index) << rows[0].command;
        EXPECT_EQ(parsed->function, Function::chart) << rows[0].command;
    }
}

} // namespace
} // namespace command
