#include "market/securities.hpp"

#include "base/hash.hpp"
#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace market::securities {
namespace {

using testing::FailsWith;
using testing::HoldsValue;
using C = SecurityClass;
using G = SecurityGroup;
using std::string_view;

// A venue market as the crypto controller registers it: every text is the market's name.
Symbol venueMarket(string_view name) { return Symbol{name, name, name, name, name, 100, C::crypto, G::crypto}; }

TEST(SectorClass, ReadsSectorWords) {
    const std::pair<string_view, std::optional<C>> cases[] = {
        {"equity", C::equity}, {"<EQUITY>", C::equity}, {"Eq", C::equity},   {"etf", C::equity},
        {"idx", C::index},     {"Curncy", C::fx},       {"crypto", C::fx},   {"<<bond>>", C::govt},
        {"comdty", C::cmdty},  {"stock", std::nullopt}, {"<>", std::nullopt}, {"US", std::nullopt},
    };
    for (const auto& [word, securityClass] : cases) EXPECT_EQ(sectorClass(word), securityClass) << word;
}

TEST(Resolve, FindsRegistryRecords) {
    const std::pair<string_view, std::size_t> cases[] = {
        {"aapl", 0},
        {"AAPL US Equity", 0},
        {"aapl us <equity>", 0},
        {"AAPL US US", 0},
        {"  \tmsft\r\n", 1},
        {"SPY Equity", 3},     // equity takes an etf
        {"BTCUSD Curncy", 4},  // fx takes crypto
        {"eur/usd", 62},       // normalised to EURUSD
        {"eur/usd curncy", 62},
        {"brk/b", 105},        // normalised to BRK.B
        {"SPX Index", 7},
        {"xyz:aapl", 0},       // a venue contract in another case still names its market
    };
    const Registry registry;
    for (const auto& [text, index] : cases) {
        const auto resolved = resolve(registry, text);
        ASSERT_TRUE(resolved) << text;
        EXPECT_FALSE(resolved->ownsTexts()) << text;
        EXPECT_EQ(resolved->symbol().key, BuiltinSecurities[index].key) << text;
        EXPECT_EQ(resolved->symbol().name, BuiltinSecurities[index].name) << text;
    }
}

TEST(Resolve, MakesNewRecords) {
    struct Case {
        string_view text;
        string_view key;
        C securityClass;
        G group;
    };
    const Case cases[] = {
        {"AAPL Index", "AAPL", C::index, G::americas},
        {"gbp/jpy", "GBPJPY", C::fx, G::fx},
        {"abc/def", "ABCDEF", C::equity, G::stocks},
        {"NOK Curncy", "NOK", C::fx, G::fx},
        {"DOGE2 Curncy", "DOGE2", C::crypto, G::crypto},
        {"us4y govt", "US4Y", C::govt, G::rates},
        {"nq9 <comdty>", "NQ9", C::cmdty, G::commodities},
        {"xyz:newco", "xyz:newco", C::equity, G::stocks}, // a colon keeps the text as typed
        {"ab/cdef", "AB.CDEF", C::equity, G::stocks},
    };
    const Registry registry;
    for (const Case& test : cases) {
        const auto resolved = resolve(registry, test.text);
        ASSERT_TRUE(resolved) << test.text;
        const Symbol& symbol = resolved->symbol();
        EXPECT_TRUE(resolved->ownsTexts()) << test.text;
        EXPECT_EQ(symbol.key, test.key) << test.text;
        EXPECT_EQ(symbol.securityClass, test.securityClass) << test.text;
        EXPECT_EQ(symbol.group, test.group) << test.text;
        EXPECT_EQ(symbol.name, test.key) << test.text;
        EXPECT_EQ(symbol.shortName, test.key) << test.text;
        EXPECT_EQ(symbol.alias, "") << test.text;
        EXPECT_EQ(symbol.contract, std::nullopt) << test.text;
        EXPECT_EQ(symbol.sampleLevel, 100) << test.text;
        EXPECT_EQ(symbol.key.data()[symbol.key.size()], '\0') << test.text;
    }
    EXPECT_EQ(registry.count(), builtinCount);
}

TEST(Resolve, RejectsBadText) {
    const std::string longName(96, 'A');
    const string_view cases[] = {
        "", " \t\r\n", "AAPL Equity US", "AAPL FOO", "AAPL Index Index", longName, "A#B", "caf\xc3\xa9",
    };
    const Registry registry;
    for (const string_view text : cases) EXPECT_THAT(resolve(registry, text), FailsWith(Error::InvalidSymbol)) << text;
}

TEST(RegisterText, AddsWhatResolves) {
    Registry registry;
    EXPECT_THAT(registerText(registry, "aapl"), HoldsValue(0u));
    EXPECT_THAT(registerText(registry, "AAPL Index"), FailsWith(Error::SymbolClassConflict));
    EXPECT_THAT(registerText(registry, "AAPL FOO"), FailsWith(Error::InvalidSymbol));
    EXPECT_EQ(registry.count(), builtinCount);

    ASSERT_THAT(registerText(registry, "gbp/jpy"), HoldsValue(builtinCount));
    EXPECT_THAT(registerText(registry, "GBPJPY Curncy"), HoldsValue(builtinCount));
    EXPECT_EQ(registry.record(builtinCount).key, "GBPJPY");
    EXPECT_EQ(registry.count(), builtinCount + 1);
}

// A bare mistyped ticker must not hide a venue market spelled in another case: "kpepe NEWS"
// once stored a contractless KPEPE that every later "kPEPE" found first.
TEST(ResolveVenueMarkets, NameInAnyCaseFindsTheContract) {
    Registry registry;
    const std::size_t market = *registerNativeSymbol(registry, venueMarket("kPEPE"));
    for (const string_view text : {"kpepe", "KPEPE", "kPEPE", "kpepe Curncy"}) {
        const auto resolved = resolve(registry, text);
        ASSERT_TRUE(resolved) << text;
        EXPECT_EQ(resolved->symbol().contract, "kPEPE") << text;
    }
    EXPECT_THAT(registerText(registry, "kpepe"), HoldsValue(market));
    EXPECT_EQ(registry.count(), market + 1);
    // Plain lookups still compare contracts exactly.
    EXPECT_EQ(registry.find("kpepe"), std::nullopt);
    // A sector word that does not take the market still makes a record of its own.
    EXPECT_EQ(resolve(registry, "kpepe Index")->symbol().contract, std::nullopt);
}

TEST(ResolveVenueMarkets, OutrankAPlaceholderStoredEarlier) {
    Registry registry;
    const std::size_t stale = *registerText(registry, "kpepe");
    ASSERT_EQ(registry.record(stale).key, "KPEPE");
    const std::size_t market = *registerNativeSymbol(registry, venueMarket("kPEPE"));
    ASSERT_EQ(registry.record(market).key, "@HL:kPEPE");

    for (const string_view text : {"kpepe", "kPEPE", "@hl:kpepe"})
        EXPECT_EQ(resolve(registry, text)->symbol().key, "@HL:kPEPE") << text;
    EXPECT_THAT(registerText(registry, "kPEPE"), HoldsValue(market));
    EXPECT_EQ(registry.find("kpepe"), stale);
    // What the market is typed back as resolves to it again.
    const std::string typed = marketKey(registry, registry.record(market));
    EXPECT_EQ(typed, "@HL:kPEPE");
    EXPECT_EQ(resolve(registry, typed)->symbol().key, "@HL:kPEPE");
}

TEST(RegisterNativeSymbol, KeepsKnownContractsAndFreesTakenKeys) {
    struct Case {
        string_view label;
        Symbol symbol;
        std::string key; // of the record the index names
        bool added;
    };
    const std::string longContract(92, 'c');
    const Case cases[] = {
        {"contract registered", venueMarket("BTC"), "BTCUSD", false},
        {"known under another key", Symbol{"NEWBTC", "", "BTC", "Bitcoin", "BTC", 100, C::crypto, G::crypto}, "BTCUSD",
         false},
        {"key taken", Symbol{"ETH", "", "ETH-PERP", "Ether", "ETH", 100, C::crypto, G::crypto}, "@HL:ETH-PERP", true},
        {"key free", venueMarket("HYPE"), "HYPE", true},
        {"long contract, key taken",
         Symbol{"SOLUSD", "", longContract, "Long", "Long", 100, C::crypto, G::crypto},
         "@HL:" + [&] {
             char digits[17];
             const auto hash = base::wyhash(longContract, 0, base::wyhashPrimes);
             return std::string{digits, std::to_chars(digits, digits + 16, hash, 16).ptr};
         }(),
         true},
    };
    for (const Case& test : cases) {
        Registry registry;
        const auto index = registerNativeSymbol(registry, test.symbol);
        ASSERT_TRUE(index) << test.label;
        EXPECT_EQ(registry.record(*index).key, test.key) << test.label;
        EXPECT_EQ(registry.count(), builtinCount + (test.added ? 1 : 0)) << test.label;
    }

    Registry registry;
    EXPECT_THAT(registerNativeSymbol(registry, Symbol{"NOC", "", std::nullopt, "No", "No", 100, C::crypto, G::crypto}),
                FailsWith(Error::InvalidSymbol));
    EXPECT_THAT(registerNativeSymbol(registry, venueMarket("BAD=")), FailsWith(Error::InvalidSymbol));
}

// Venue keys of long contracts use the 64-bit hash with the four published primes.
TEST(RegisterNativeSymbol, HashesWithThePublishedPrimes) {
    const std::pair<string_view, std::uint64_t> cases[] = {
        {"", 0x0409638ee2bde459},
        {"a", 0xa8412d091b5fe0a9},
        {"abc", 0x32dd92e4b2915153},
        {"message digest", 0x8619124089a3a16b},
        {"abcdefghijklmnopqrstuvwxyz", 0x7a43afb61d7f5f40},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 0xff42329b90e50d58},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", 0xc39cab13b115aad3},
    };
    std::uint64_t seed = 0;
    for (const auto& [text, hash] : cases) EXPECT_EQ(base::wyhash(text, seed++, base::wyhashPrimes), hash) << text;
}

TEST(MarketKey, TypesASecurityBack) {
    Registry registry;
    // Its contract also spells another record's key, which the name map answers first.
    ASSERT_THAT(registry.add(Symbol{"SHADOW", "", "AAPL", "Shadow", "Shadow", 100, C::crypto, G::crypto}),
                HoldsValue(builtinCount));
    const std::pair<std::size_t, string_view> cases[] = {
        {4, "BTC"},        {0, "xyz:AAPL"},     {7, "SPX Index"}, {3, "SPY US Equity"}, {59, "US10Y Govt"},
        {37, "CL1 Comdty"}, {62, "EURUSD Curncy"}, {builtinCount, "SHADOW"},
    };
    for (const auto& [index, text] : cases) EXPECT_EQ(marketKey(registry, registry.record(index)), text) << index;
}

TEST(Fiat, CodesAndPairs) {
    EXPECT_TRUE(isFiat("usd"));
    EXPECT_TRUE(isFiat("THB"));
    EXPECT_FALSE(isFiat("BTC"));
    EXPECT_FALSE(isFiat("USDX"));
    EXPECT_TRUE(isFiatPair("eurchf"));
    EXPECT_FALSE(isFiatPair("EURBTC"));
    EXPECT_FALSE(isFiatPair("EUR/USD"));
}

} // namespace
} // namespace market::securities
