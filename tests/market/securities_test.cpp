#include "market/securities.hpp"

#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>

namespace market::securities {
namespace {

using testing::FailsWith;
using testing::HoldsValue;
using C = SecurityClass;
using G = SecurityGroup;
using std::nullopt;
using std::optional;
using std::string_view;

Symbol named(string_view key, string_view name, C securityClass = C::equity, optional<string_view> contract = nullopt,
             string_view alias = "") {
    return Symbol{key, alias, contract, name, name, 100, securityClass, G::stocks};
}

// A record whose name is its key, as a mistyped or bare ticker makes it.
Symbol placeholder(string_view key, C securityClass = C::equity, optional<string_view> contract = nullopt,
                   string_view alias = "") {
    return named(key, key, securityClass, contract, alias);
}

std::string lower(string_view text) {
    std::string out{text};
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(BuiltinSecurities, KeepTheirOrder) {
    constexpr string_view keys =
        "AAPL MSFT NVDA SPY BTCUSD ETHUSD TSLA SPX INDU CCMP NDX RTY VIX SPTSX IBOV MEXBOL UKX DAX CAC SX5E SMI "
        "IBEX FTSEMIB NKY HSI SHCOMP KOSPI AS51 SENSEX TWSE DXY ES1 NQ1 DM1 RTY1 TY1 US1 CL1 CO1 NG1 XB1 HO1 GC1 "
        "SI1 HG1 PL1 C1 W1 S1 KC1 CT1 US1M US3M US6M US1Y US2Y US3Y US5Y US7Y US10Y US20Y US30Y EURUSD USDJPY "
        "GBPUSD USDCHF AUDUSD USDCAD NZDUSD USDCNH USDMXN EURGBP EURJPY USDINR SOLUSD XRPUSD BNBUSD DOGEUSD ADAUSD "
        "AVAXUSD LINKUSD LTCUSD DOTUSD QQQ IWM DIA VTI EFA EEM TLT IEF HYG LQD GLD SLV USO XLF XLE XLK SMH ARKK "
        "IBIT AMZN GOOGL META BRK.B JPM V UNH XOM LLY AVGO AMD NFLX COIN MSTR";
    std::istringstream words{std::string{keys}};
    std::size_t index = 0;
    for (std::string key; words >> key; ++index) {
        ASSERT_LT(index, builtinCount);
        EXPECT_EQ(BuiltinSecurities[index].key, key) << index;
    }
    EXPECT_EQ(index, builtinCount);
}

TEST(BuiltinSecurities, HoldTheirListedRows) {
    struct Row {
        std::size_t index;
        string_view key, alias;
        optional<string_view> contract;
        string_view name, shortName;
        double level;
        C securityClass;
        G group;
    };
    const Row rows[] = {
        {0, "AAPL", "AAPL", "xyz:AAPL", "Apple Inc", "Apple", 230, C::equity, G::stocks},
        {3, "SPY", "SPY", nullopt, "SPDR S&P 500 ETF Trust", "S&P 500", 600, C::etf, G::etfs},
        {4, "BTCUSD", "BTC-USD", "BTC", "Bitcoin / US Dollar", "Bitcoin", 65000, C::crypto, G::crypto},
        {7, "SPX", "^GSPC", nullopt, "S&P 500 Index", "S&P 500 Index", 6000, C::index, G::americas},
        {22, "FTSEMIB", "FTSEMIB.MI", nullopt, "FTSE MIB Index", "FTSE MIB Index", 35000, C::index, G::emea},
        {25, "SHCOMP", "000001.SS", nullopt, "Shanghai Stock Exchange Composite Index",
         "Shanghai Stock Exchange Composite Index", 3300, C::index, G::asiapac},
        {30, "DXY", "DX-Y.NYB", nullopt, "US Dollar Index", "US Dollar Index", 104, C::index, G::fx},
        {31, "ES1", "ES=F", nullopt, "E-mini S&P 500 Future", "E-mini S&P 500 Future", 6000, C::cmdty, G::futures},
        {51, "US1M", "", nullopt, "US Treasury 1 Month", "US Treasury 1 Month", 4.2, C::govt, G::rates},
        {59, "US10Y", "^TNX", nullopt, "US Treasury 10 Year", "US Treasury 10 Year", 4.2, C::govt, G::rates},
        {62, "EURUSD", "EURUSD=X", nullopt, "Euro / US Dollar", "Euro / US Dollar", 1.09, C::fx, G::fx},
        {77, "DOGEUSD", "DOGE-USD", "DOGE", "Dogecoin / US Dollar", "Dogecoin / US Dollar", 0.12, C::crypto, G::crypto},
        {105, "BRK.B", "BRK-B", nullopt, "Berkshire Hathaway Inc Class B", "Berkshire Hathaway Inc Class B", 450,
         C::equity, G::stocks},
    };
    for (const Row& row : rows) {
        const Symbol& symbol = BuiltinSecurities[row.index];
        EXPECT_EQ(symbol.key, row.key) << row.index;
        EXPECT_EQ(symbol.alias, row.alias) << row.key;
        EXPECT_EQ(symbol.contract, row.contract) << row.key;
        EXPECT_EQ(symbol.name, row.name) << row.key;
        EXPECT_EQ(symbol.shortName, row.shortName) << row.key;
        EXPECT_EQ(symbol.sampleLevel, row.level) << row.key;
        EXPECT_EQ(symbol.securityClass, row.securityClass) << row.key;
        EXPECT_EQ(symbol.group, row.group) << row.key;
    }
}

TEST(BuiltinSecurities, AreValidAndNeverShareAName) {
    std::set<std::string> names;
    std::set<string_view> contracts;
    for (const Symbol& symbol : BuiltinSecurities) {
        EXPECT_TRUE(validateSymbol(symbol)) << symbol.key;
        EXPECT_TRUE(names.insert(lower(symbol.key)).second) << symbol.key;
        if (!symbol.alias.empty() && lower(symbol.alias) != lower(symbol.key)) {
            EXPECT_TRUE(names.insert(lower(symbol.alias)).second) << symbol.alias;
        }
        if (symbol.contract) contracts.insert(*symbol.contract);
        // Key-and-zero-byte is how stored keys reach C interfaces.
        EXPECT_EQ(symbol.key.data()[symbol.key.size()], '\0') << symbol.key;
    }
    for (const Symbol& symbol : BuiltinSecurities) {
        EXPECT_FALSE(contracts.contains(symbol.key)) << symbol.key;
        EXPECT_FALSE(contracts.contains(symbol.alias)) << symbol.alias;
    }
}

TEST(ValidateSymbol, ChecksEveryField) {
    const std::string longKey(96, 'K');
    const std::string longName(257, 'n');
    const std::string fullName(256, 'n');
    const std::string longShort(129, 's');
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto fullNamed = [](string_view key, string_view name) {
        Symbol symbol = named(key, name);
        symbol.shortName = "Short";
        return symbol;
    };
    struct Case {
        string_view label;
        Symbol symbol;
        bool valid;
    };
    const Case cases[] = {
        {"plain", named("AB-1.C:D=E@F_G", "Name"), true},
        {"index key", named("^X", "Index"), true},
        {"caret alone", named("^", "Caret"), false},
        {"caret inside key", named("A^B", "Caret"), false},
        {"caret in alias", named("AB", "Name", C::equity, nullopt, "A^B"), true},
        {"hash in key", named("A#", "Name"), false},
        {"space in key", named("A B", "Name"), false},
        {"empty key", named("", "Name"), false},
        {"95-byte key", named(string_view{longKey}.substr(1), "Name"), true},
        {"96-byte key", named(longKey, "Name"), false},
        {"non-ASCII alias", named("AB", "Name", C::equity, nullopt, "\xc3\xa9"), false},
        {"contract", named("AB", "Name", C::equity, "xyz:AB-1.c_d@e"), true},
        {"equals in contract", named("AB", "Name", C::equity, "A=B"), false},
        {"caret in contract", named("AB", "Name", C::equity, "^AB"), false},
        {"empty contract", named("AB", "Name", C::equity, ""), false},
        {"empty name", named("AB", ""), false},
        {"256-byte name", fullNamed("AB", fullName), true},
        {"257-byte name", fullNamed("AB", longName), false},
        {"UTF-8 name", named("AB", "Soci\xc3\xa9t\xc3\xa9"), true},
        {"broken UTF-8 name", named("AB", "Soci\xc3"), false},
        {"zero byte in name", named("AB", string_view{"A\0B", 3}), false},
    };
    for (const Case& test : cases) EXPECT_EQ(validateSymbol(test.symbol).has_value(), test.valid) << test.label;

    Symbol shortTooLong = named("AB", "Name");
    shortTooLong.shortName = longShort;
    EXPECT_THAT(validateSymbol(shortTooLong), FailsWith(Error::InvalidSymbol));
    for (const double level : {0.0, -1.0, inf, nan}) {
        Symbol symbol = named("AB", "Name");
        symbol.sampleLevel = level;
        EXPECT_THAT(validateSymbol(symbol), FailsWith(Error::InvalidSymbol)) << level;
    }
}

// The lookups answer the same whether they scan the built-ins or use the maps.
class RegistryFind : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            ASSERT_THAT(registry.add(placeholder("ZZZ")), HoldsValue(builtinCount));
        }
    }
    Registry registry;
};

TEST_P(RegistryFind, ByKeyAliasOrContract) {
    const std::pair<std::string, optional<std::size_t>> cases[] = {
        {"aapl", 0},        {"AAPL", 0},      {"Aapl", 0},      {"xyz:AAPL", 0},
        {"XYZ:AAPL", nullopt}, {"BTC-USD", 4}, {"btc-usd", 4},  {"BTC", 4},
        {"btc", nullopt},   {"^gspc", 7},     {"brk-b", 105},   {"MSTR", 115},
        {"", nullopt},      {std::string(96, 'A'), nullopt},   {"NOPE", nullopt},
    };
    for (const auto& [text, index] : cases) EXPECT_EQ(registry.find(text), index) << text;
}

TEST_P(RegistryFind, ByContractOnly) {
    const std::pair<string_view, optional<std::size_t>> cases[] = {
        {"BTC", 4}, {"xyz:TSLA", 6}, {"DOT", 82}, {"btc", nullopt}, {"BTCUSD", nullopt}, {"", nullopt},
    };
    for (const auto& [text, index] : cases) EXPECT_EQ(registry.findContract(text), index) << text;
}

INSTANTIATE_TEST_SUITE_P(UntouchedAndStored, RegistryFind, ::testing::Bool());

TEST(RegistryFind, VenuePrefixedKeysAreNoContractsAndNoNames) {
    Registry registry;
    ASSERT_THAT(registry.add(placeholder("@HL:FOO", C::crypto, "FOO")), HoldsValue(builtinCount));
    EXPECT_EQ(registry.find("@HL:FOO"), builtinCount);
    EXPECT_EQ(registry.find("@hl:foo"), nullopt);
    EXPECT_EQ(registry.findContract("@HL:FOO"), nullopt);
    EXPECT_EQ(registry.findContract("FOO"), builtinCount);
    EXPECT_EQ(registry.find("foo"), nullopt);
}

TEST(RegistryAdd, NamingABuiltinChangesNothing) {
    struct Case {
        string_view label;
        Symbol symbol;
        base::Result<std::size_t> result;
    };
    const Case cases[] = {
        {"same key and class", placeholder("aapl"), 0},
        {"alias of a built-in", named("NEWCO", "New Co", C::equity, nullopt, "MSFT"), 1},
        {"contract of a built-in", named("NEWBTC", "New", C::crypto, "BTC"), 4},
        {"other class", placeholder("AAPL", C::etf), base::fail(Error::SymbolClassConflict)},
        {"other class by alias", named("NEWCO", "New Co", C::etf, nullopt, "MSFT"), base::fail(Error::SymbolClassConflict)},
        {"other contract", placeholder("AAPL", C::equity, "xyz:AAPX"), base::fail(Error::SymbolContractConflict)},
        {"contract where there is none", placeholder("SPY", C::etf, "SPY"), base::fail(Error::SymbolAliasConflict)},
        {"key and alias of two built-ins", named("AAPL", "Apple", C::equity, nullopt, "MSFT"),
         base::fail(Error::SymbolAliasConflict)},
        {"key of one, contract of another", placeholder("AAPL", C::equity, "BTC"), base::fail(Error::SymbolAliasConflict)},
        {"invalid", placeholder("A B"), base::fail(Error::InvalidSymbol)},
    };
    for (const Case& test : cases) {
        Registry registry;
        EXPECT_EQ(registry.add(test.symbol), test.result) << test.label;
        EXPECT_EQ(registry.count(), builtinCount) << test.label;
    }
}

TEST(RegistryAdd, FirstStoredRecordFollowsTheBuiltins) {
    Registry registry;
    ASSERT_THAT(registry.add(named("NEW", "New Co")), HoldsValue(builtinCount));
    EXPECT_EQ(registry.count(), builtinCount + 1);
    EXPECT_EQ(registry.find("new"), builtinCount);
    EXPECT_EQ(registry.find("eurusd=x"), 62);
    EXPECT_EQ(registry.findContract("ETH"), 5);
    // Built-in records keep referring to the constant table.
    EXPECT_EQ(registry.record(0).key.data(), BuiltinSecurities[0].key.data());
    EXPECT_EQ(registry.at(builtinCount + 1), nullptr);

    ASSERT_THAT(registry.add(named("NEXT", "Next Co")), HoldsValue(builtinCount + 1));
    EXPECT_EQ(registry.find("NEW"), builtinCount);
}

TEST(RegistryAdd, CopiesTheTextsItStores) {
    Registry registry;
    std::string key = "OWNED";
    std::string name = "Owned Co";
    ASSERT_THAT(registry.add(named(key, name)), HoldsValue(builtinCount));
    key = "XXXXX";
    name = "XXXXXXXX";
    const Symbol& stored = registry.record(builtinCount);
    EXPECT_EQ(stored.key, "OWNED");
    EXPECT_EQ(stored.name, "Owned Co");
    EXPECT_EQ(stored.key.data()[stored.key.size()], '\0');
    EXPECT_EQ(registry.find("owned"), builtinCount);
}

TEST(RegistryAdd, StoredRecordsConflict) {
    const auto stored = [] {
        Registry registry;
        EXPECT_TRUE(registry.add(named("ONE", "One")));                     // 116
        EXPECT_TRUE(registry.add(named("TWO", "Two")));                     // 117
        EXPECT_TRUE(registry.add(named("THREE", "Three", C::crypto, "T3"))); // 118
        return registry;
    };
    const std::pair<Symbol, Error> cases[] = {
        {named("ONE", "One", C::equity, nullopt, "TWO"), Error::SymbolAliasConflict},
        {named("ONE", "One", C::crypto, "T3"), Error::SymbolAliasConflict},
        {named("ONE", "One", C::equity, "ONE-PERP"), Error::SymbolAliasConflict},
        {named("THREE", "Three", C::crypto, "T4"), Error::SymbolContractConflict},
    };
    for (const auto& [symbol, error] : cases) {
        Registry registry = stored();
        EXPECT_THAT(registry.add(symbol), FailsWith(error)) << symbol.key << " " << symbol.alias;
        EXPECT_EQ(registry.count(), builtinCount + 3);
        EXPECT_EQ(registry.find("two"), builtinCount + 1);
    }
}

TEST(RegistryAdd, PlaceholderTakesAProperNameOnce) {
    struct Case {
        string_view label;
        Symbol stored;
        Symbol proper;
        string_view goneName; // no longer finds the record
    };
    const Case cases[] = {
        {"by key in another case", placeholder("FOO"), named("foo", "Foo Corp"), ""},
        {"by alias", placeholder("FOO", C::equity, nullopt, "FOO-X"), named("ZED", "Zed Corp", C::equity, nullopt, "FOO-X"),
         "FOO"},
        {"by contract", placeholder("FOO", C::crypto, "FOOC"), named("ZED", "Zed Coin", C::crypto, "FOOC"), "FOO"},
    };
    for (const Case& test : cases) {
        Registry registry;
        ASSERT_THAT(registry.add(test.stored), HoldsValue(builtinCount)) << test.label;
        ASSERT_THAT(registry.add(test.proper), HoldsValue(builtinCount)) << test.label;
        const Symbol& record = registry.record(builtinCount);
        EXPECT_EQ(record.key, test.proper.key) << test.label;
        EXPECT_EQ(record.name, test.proper.name) << test.label;
        EXPECT_EQ(record.contract, test.stored.contract) << test.label;
        EXPECT_EQ(registry.find(test.proper.key), builtinCount) << test.label;
        if (!test.goneName.empty()) {
            EXPECT_EQ(registry.find(test.goneName), nullopt) << test.label;
        }

        // A later bare mention leaves the proper name in place.
        Symbol bare = test.proper;
        bare.name = bare.shortName = bare.key;
        ASSERT_THAT(registry.add(bare), HoldsValue(builtinCount)) << test.label;
        EXPECT_EQ(registry.record(builtinCount).name, test.proper.name) << test.label;
        EXPECT_EQ(registry.count(), builtinCount + 1) << test.label;
    }
}

TEST(RegistryAdd, ClassChangeReplacesAndKeepsTheContract) {
    Registry registry;
    ASSERT_THAT(registry.add(named("FOO", "Foo Corp", C::equity, "xyz:FOO")), HoldsValue(builtinCount));
    ASSERT_THAT(registry.add(named("FOO", "Foo Corp", C::etf)), HoldsValue(builtinCount));
    EXPECT_EQ(registry.record(builtinCount).securityClass, C::etf);
    EXPECT_EQ(registry.record(builtinCount).contract, "xyz:FOO");
    EXPECT_EQ(registry.findContract("xyz:FOO"), builtinCount);

    // Same class and a proper name already: nothing changes.
    ASSERT_THAT(registry.add(named("FOO", "Other name", C::etf)), HoldsValue(builtinCount));
    EXPECT_EQ(registry.record(builtinCount).name, "Foo Corp");
}

} // namespace
} // namespace market::securities
