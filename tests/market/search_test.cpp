#include "market/securities.hpp"

#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace market::securities {
namespace {

using C = SecurityClass;
using G = SecurityGroup;
using std::optional;
using std::string_view;

std::vector<string_view> keysOf(const Registry& registry, const std::vector<std::size_t>& indices) {
    std::vector<string_view> keys;
    for (const std::size_t index : indices) keys.push_back(registry.record(index).key);
    return keys;
}

TEST(SearchScore, ScoresEveryTerm) {
    const Symbol& bitcoin = BuiltinSecurities[4]; // BTCUSD, contract BTC
    const Symbol& apple = BuiltinSecurities[0];   // AAPL, contract xyz:AAPL
    const Symbol& nvidia = BuiltinSecurities[2];
    const std::string longTerm(129, 'b');
    struct Case {
        const Symbol& record;
        string_view query;
        optional<std::int32_t> score;
    };
    const Case cases[] = {
        {bitcoin, "btc", 1000},             // the contract
        {bitcoin, "BTCUSD", 1000},          // the key
        {bitcoin, "btc/usd", 1000},         // slashes dropped
        {bitcoin, "btcu", 580},             // key prefix: 600 - 10 * (6 - 4)
        {apple, "xyz", 550},                // contract prefix: 600 - 10 * (8 - 3)
        {apple, "apple", 200},              // name
        {bitcoin, "btc bitcoin", 1100},     // later terms count half
        {bitcoin, "bitcoin btc", 700},
        {bitcoin, "b b", 550 + 275},
        {bitcoin, "btc ether", std::nullopt}, // every term must match
        {nvidia, "nvda equity", 1000},
        {nvidia, "nvda index", std::nullopt},
        {nvidia, "equity", 0},              // sector words alone match the class
        {bitcoin, "curncy", 0},
        {bitcoin, "", std::nullopt},
        {bitcoin, " \t ", std::nullopt},
        {BuiltinSecurities[3], "SPY", std::nullopt}, // no contract, never offered
        {bitcoin, longTerm, std::nullopt},
    };
    for (const Case& test : cases) EXPECT_EQ(searchScore(test.record, test.query), test.score) << test.query;

    // A long key's prefix can cost more than it earns.
    const std::string key = "B" + std::string(70, '1');
    const Symbol longKey{key, "", "ZZ", "Long", "Long", 100, C::crypto, G::crypto};
    EXPECT_EQ(searchScore(longKey, "b"), 600 - 10 * 70);
    EXPECT_EQ(searchScore(longKey, "long b"), 200 + (600 - 10 * 70) / 2);
}

TEST(Search, RanksBestFirstThenByKey) {
    Registry registry;
    ASSERT_TRUE(registry.add(Symbol{"ETHBTC", "", "ETH-BTC", "Ether in Bitcoin", "ETHBTC", 0.05, C::crypto, G::crypto}));
    const std::pair<string_view, std::vector<string_view>> cases[] = {
        {"btc", {"BTCUSD", "ETHBTC"}},
        {"xyz", {"AAPL", "MSFT", "NVDA", "TSLA"}},
        {"apple", {"AAPL"}},
        {"nvda equity", {"NVDA"}},
        {"nvda index", {}},
        {"SPY", {}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& [query, keys] : cases) {
        const auto found = search(registry, query, 12);
        ASSERT_TRUE(found) << query;
        EXPECT_EQ(keysOf(registry, *found), keys) << query;
    }

    const auto firstTwo = search(registry, "xyz", 2);
    ASSERT_TRUE(firstTwo);
    EXPECT_EQ(keysOf(registry, *firstTwo), (std::vector<string_view>{"AAPL", "MSFT"}));
    const auto crypto = search(registry, "curncy", 100);
    ASSERT_TRUE(crypto);
    EXPECT_EQ(crypto->size(), 12u); // every pair with a contract, all at 0, by key
    EXPECT_EQ(keysOf(registry, *crypto).front(), "ADAUSD");
}

} // namespace
} // namespace market::securities
