#include "command/command.hpp"

#include "market/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace command {
namespace {

using market::testing::FailsWith;
using market::testing::HoldsValue;
using std::string_view;
namespace securities = market::securities;

std::size_t indexOf(const Registry& registry, string_view key) { return registry.find(key).value(); }

// A venue market as the crypto controller registers it: every text is the market's name.
std::size_t addVenueMarket(Registry& registry, string_view name) {
    const Symbol market{name,
                        name,
                        name,
                        name,
                        name,
                        1,
                        securities::SecurityClass::crypto,
                        securities::SecurityGroup::crypto};
    return securities::registerNativeSymbol(registry, market).value();
}

TEST(Normalize, DropsGoWordsAndJoinsWithSingleSpaces) {
    const std::pair<string_view, string_view> cases[] = {
        {"AAPL  <go>\tGP", "AAPL GP"},
        {"<GO>", ""},
        {" \t\r\n", ""},
        {"<GO> BUY BTC <GO>", "BUY BTC"},
        {"<GO>X AAPL", "<GO>X AAPL"}, // only the four-byte word
        // The executor reads its first words from this text, so these are CLOSE and ESC.
        {"CLOSE <GO>", "CLOSE"},
        {"esc\t<go> ", "esc"},
    };
    for (const auto& [text, normalised] : cases)
        EXPECT_THAT(normalize(text), HoldsValue(std::string{normalised})) << text;
}

TEST(Normalize, RejectsLongAndMalformedText) {
    EXPECT_TRUE(normalize(std::string(maxCommandBytes, 'A')));
    EXPECT_THAT(normalize(std::string(maxCommandBytes + 1, 'A')), FailsWith(Error::CommandTooLong));
    // The length is judged before the bytes.
    EXPECT_THAT(normalize(std::string(maxCommandBytes + 1, '\xff')), FailsWith(Error::CommandTooLong));
    EXPECT_THAT(normalize(string_view{"AAPL\0GP", 7}), FailsWith(Error::InvalidCommand));
    EXPECT_THAT(normalize("AAPL \xc3"), FailsWith(Error::InvalidCommand));
}

TEST(Keyed, SkipsUsAndSectorKey) {
    const std::pair<string_view, string_view> cases[] = {
        {"US Equity GP", "GP"}, {"<EQUITY> GP", "GP"}, {"curncy  x y", "x y"}, {"Equity", ""},
        {"US", "US"},           {"US GP", "US GP"},    {"GP", "GP"},           {"stock GP", "stock GP"},
    };
    for (const auto& [text, rest] : cases) EXPECT_EQ(keyed(text), rest) << text;
}

struct Expected {
    string_view text;
    Function function;
    string_view args;
};

TEST(Parse, ReadsFunctionWordsFirst) {
    const Expected cases[] = {
        {"5D", Function::range, "5D"},
        {"1M", Function::interval, "1M"}, // timeframes before ranges: one month
        {"1m", Function::interval, "1m"}, // one minute
        {"1D", Function::interval, "1D"},
        {"RANGE 1M", Function::range, "1M"},
        {"range 1m", Function::range, "1m"},
        {"ytd", Function::range, "ytd"},
        {"W", Function::watchlist, ""}, // keywords before timeframes
        {"1W", Function::interval, "1W"},
        {"week", Function::interval, "week"},
        {"H", Function::help, ""},
        {"1h", Function::interval, "1h"},
        {"60", Function::interval, "60"},
        {"?", Function::help, ""},
        {"WATCH ADD AAPL MSFT", Function::watchAdd, "AAPL MSFT"},
        {"WL REMOVE AAPL", Function::watchRemove, "AAPL"},
        {"mon rm x", Function::watchRemove, "x"},
        {"WATCH LIST", Function::watchlist, "LIST"},
        {"PAPER", Function::mode, "PAPER"},
        {"MODE real", Function::mode, "LIVE"},
        {"MODE testnet", Function::mode, "testnet"},
        {"NEW TAB CHART", Function::newPanel, "TAB CHART"},
        {"link off", Function::link, "off"},
    };
    const Registry registry;
    for (const auto& [text, function, args] : cases) {
        const auto parsed = parse(registry, text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_FALSE(parsed->security) << text;
        EXPECT_EQ(parsed->function, function) << text;
        EXPECT_EQ(parsed->args, args) << text;
        EXPECT_FALSE(parsed->splitHorizontal) << text;
    }
}

TEST(Parse, MarksHorizontalSplits) {
    const Registry registry;
    EXPECT_TRUE(parse(registry, "SPLITH").value().splitHorizontal);
    EXPECT_TRUE(parse(registry, "ETH splith NEWS").value().splitHorizontal);
    EXPECT_FALSE(parse(registry, "SPLIT").value().splitHorizontal);
}

TEST(Parse, ReadsSecurities) {
    const Registry registry;
    const struct {
        string_view text;
        string_view key;
        Function function;
        string_view args;
    } cases[] = {
        {"AAPL", "AAPL", Function::chart, ""},
        {"aapl gp", "AAPL", Function::chart, ""},
        {"AAPL US Equity GP", "AAPL", Function::chart, ""},
        {"AAPL <EQUITY> GP", "AAPL", Function::chart, ""},
        {"xyz:AAPL", "AAPL", Function::chart, ""},
        {"BTC SMA 20", "BTCUSD", Function::sma, "20"},
        {"BTCUSD 5", "BTCUSD", Function::interval, "5"},
        {"ETH RANGE 1y", "ETHUSD", Function::range, "1y"},
        {"ETH WATCH ADD", "ETHUSD", Function::watchAdd, ""},
        {"SPX Index NEWS", "SPX", Function::news, ""},
        {"SPX CURVE", "SPX", Function::curve, ""},
        {"Bitcoin", "BTCUSD", Function::chart, ""}, // a whole short name
        {"solana / us dollar", "SOLUSD", Function::chart, ""},
    };
    for (const auto& [text, key, function, args] : cases) {
        const auto parsed = parse(registry, text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->security, indexOf(registry, key)) << text;
        EXPECT_EQ(parsed->function, function) << text;
        EXPECT_EQ(parsed->args, args) << text;
    }
}

TEST(Parse, RejectsBadText) {
    const std::pair<string_view, Error> cases[] = {
        {"", Error::EmptyCommand},
        {"AAPL FOO", Error::UnknownFunction},
        {"SPX", Error::NoCryptoContract}, // no venue contract
        {"SPX GP", Error::NoCryptoContract},
        {"S&P 500", Error::NoCryptoContract},             // the short name of a security without a contract
        {"NEWS EQUITY", Error::UnknownSecurityOrCommand}, // a sector key makes NEWS a security
        {"ZZZZ", Error::UnknownSecurityOrCommand},
        {"ZZZZ FOO", Error::UnknownSecurityOrCommand},
        {"Bitcoin GP", Error::UnknownSecurityOrCommand}, // no short name, and no key
        {"AAPL Index", Error::UnknownSecurityOrCommand}, // a sector key of another class
    };
    const Registry registry;
    for (const auto& [text, error] : cases) EXPECT_THAT(parse(registry, text), FailsWith(error)) << text;
}

TEST(ParseAndRegister, AddsWhatResolves) {
    Registry registry;
    const auto parsed = parseAndRegister(registry, "ZZZZ NEWS");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->security, securities::builtinCount);
    EXPECT_EQ(parsed->function, Function::news);
    EXPECT_EQ(registry.record(securities::builtinCount).key, "ZZZZ");
    EXPECT_EQ(parseAndRegister(registry, "AAPL US Equity").value().security, 0u);
    EXPECT_EQ(registry.count(), securities::builtinCount + 1);
}

TEST(ParseAndRegister, ChangesNothingOnFailure) {
    const std::pair<string_view, Error> cases[] = {
        {"YYYY", Error::NoCryptoContract}, // a new record has no contract
        {"YYYY FOO", Error::UnknownFunction},
        {"#bad NEWS", Error::UnknownSecurityOrCommand},
        {"AAPL Index", Error::SymbolClassConflict},
    };
    Registry registry;
    for (const auto& [text, error] : cases) {
        EXPECT_THAT(parseAndRegister(registry, text), FailsWith(error)) << text;
        EXPECT_EQ(registry.count(), securities::builtinCount) << text;
    }
    EXPECT_THAT(parse(registry, "YYYY NEWS"), FailsWith(Error::UnknownSecurityOrCommand));
    EXPECT_EQ(registry.count(), securities::builtinCount);
}

TEST(ResolveFunction, ResolvesUnknownSecuritiesWithoutAdding) {
    const std::pair<string_view, Function> cases[] = {
        {"ZZZZ NEWS", Function::news}, {"ZZZZ Index CURVE", Function::curve}, {"BTC BUY", Function::buy},
        {"TICKET", Function::trade},   {"AAPL <GO>", Function::chart},
    };
    const Registry registry;
    for (const auto& [text, function] : cases)
        EXPECT_THAT(resolveFunction(registry, text), HoldsValue(function)) << text;
    const std::pair<string_view, Error> errors[] = {
        {"ZZZZ", Error::NoCryptoContract},
        {"#x GP", Error::InvalidSymbol},
        {"ZZZZ FOO", Error::UnknownFunction},
        {"<GO>", Error::EmptyCommand},
        {string_view{"\0", 1}, Error::InvalidCommand},
    };
    for (const auto& [text, error] : errors)
        EXPECT_THAT(resolveFunction(registry, text), FailsWith(error)) << text;
    EXPECT_EQ(registry.count(), securities::builtinCount);
}

TEST(OpensTicket, IsTrueForOrderFunctions) {
    const std::pair<std::string, bool> cases[] = {
        {"BUY", true},
        {"TICKET", true},
        {"BTCUSD BUY", true},
        {"sell btc 1", true},
        {"BTC", false},
        {"PORT", false},
        {"BUY " + std::string(maxCommandBytes, 'X'), false},
    };
    const Registry registry;
    for (const auto& [text, opens] : cases) EXPECT_EQ(opensTicket(registry, text), opens) << text;
}

TEST(ParseSecurityList, ReadsSecuritiesInOrder) {
    const struct {
        string_view text;
        std::vector<string_view> keys;
    } cases[] = {
        {"AAPL, MSFT NVDA", {"AAPL", "MSFT", "NVDA"}},  {"AAPL AAPL", {"AAPL"}},
        {"ETH, BTC, ETHUSD", {"ETHUSD", "BTCUSD"}},     {"AAPL US Equity MSFT", {"AAPL", "MSFT"}},
        {"BTCUSD Curncy,xyz:TSLA", {"BTCUSD", "TSLA"}},
    };
    Registry registry;
    for (const auto& [text, keys] : cases) {
        std::vector<std::size_t> indices;
        for (const string_view key : keys) indices.push_back(indexOf(registry, key));
        EXPECT_THAT(parseSecurityList(registry, text, 10), HoldsValue(indices)) << text;
    }
}

TEST(ParseSecurityList, RejectsBadLists) {
    const struct {
        string_view text;
        std::size_t capacity;
        Error error;
    } cases[] = {
        {"", 10, Error::EmptySecurityList},
        {" \t", 10, Error::EmptySecurityList},
        {"AAPL,,MSFT", 10, Error::InvalidSecurityList},
        {"AAPL,", 10, Error::InvalidSecurityList},
        {",AAPL", 10, Error::InvalidSecurityList},
        {"AAPL GP", 10, Error::InvalidSecurityList}, // a function word
        {"US AAPL", 10, Error::InvalidSecurityList},
        {"Equity", 10, Error::InvalidSecurityList},
        {"AAPL MSFT NVDA", 2, Error::SecurityListFull},
        {"AAPL ZZZZ", 1, Error::SecurityListFull}, // judged before the unknown word is resolved
        {"AAPL ZZZZ", 2, Error::NoCryptoContract},
        {"SPX", 10, Error::NoCryptoContract},
    };
    Registry registry;
    for (const auto& [text, capacity, error] : cases) {
        EXPECT_THAT(parseSecurityList(registry, text, capacity), FailsWith(error)) << text;
        EXPECT_EQ(registry.count(), securities::builtinCount) << text;
    }
}

TEST(SecurityCommand, ParsesBackToTheSecurityWhateverItsName) {
    Registry registry;
    // Venue markets named like command words, and one whose plain name is taken.
    const std::size_t wormhole = addVenueMarket(registry, "W");
    const std::size_t polygon = addVenueMarket(registry, "POL");
    const std::size_t ethPerp =
        securities::registerNativeSymbol(
            registry, Symbol{"ETH", "", "ETH-PERP", "Ether perpetual", "Ether perpetual", 1,
                             securities::SecurityClass::crypto, securities::SecurityGroup::crypto})
            .value();
    // Its contract spells another security's key, so its market key is its own key.
    const std::size_t applePerp = addVenueMarket(registry, "AAPL");
    EXPECT_EQ(securityCommand(registry, indexOf(registry, "LINKUSD")), "LINK Curncy");
    EXPECT_EQ(securityCommand(registry, wormhole), "W Curncy");
    EXPECT_EQ(securityCommand(registry, 0), "xyz:AAPL US Equity");
    EXPECT_EQ(securityCommand(registry, indexOf(registry, "SPX")), "SPX Index");
    EXPECT_EQ(securityCommand(registry, ethPerp), "ETH-PERP Curncy");
    EXPECT_EQ(securityCommand(registry, applePerp), "@HL:AAPL Curncy");
    // The market key alone is a function word.
    EXPECT_EQ(parse(registry, "LINK").value().function, Function::link);
    EXPECT_EQ(parse(registry, "POL").value().function, Function::politicians);

    const std::size_t count = registry.count();
    for (std::size_t index = 0; index < count; ++index) {
        if (!registry.record(index).contract) continue;
        const std::string text = securityCommand(registry, index);
        for (const auto& parsed : {parse(registry, text), parseAndRegister(registry, text)}) {
            ASSERT_TRUE(parsed) << text;
            EXPECT_EQ(parsed->security, index) << text;
            EXPECT_EQ(parsed->function, Function::chart) << text;
            EXPECT_EQ(parsed->args, "") << text;
        }
    }
    EXPECT_EQ(registry.count(), count);
    EXPECT_NE(polygon, wormhole);
}

TEST(PanelOf, TakesAnyKeywordOfThePanelsFunction) {
    const std::pair<string_view, std::optional<Panel>> cases[] = {
        {"CHART", Panel::chart},     {"gp", Panel::chart},       {"OB", Panel::book},
        {"DEPTH", Panel::book},      {"W", Panel::watchlist},    {"N", Panel::news},
        {"CONFIG", Panel::settings}, {"PRTU", Panel::portfolio}, {"MARKETMAP", Panel::marketHeatmap},
        {"CANDLE", std::nullopt},    {"5", std::nullopt},        {"ACCT", std::nullopt},
        {"FOO", std::nullopt},
    };
    for (const auto& [word, panel] : cases) EXPECT_EQ(panelOf(word), panel) << word;
}

TEST(PanelRows, OfferTheNineteenPanelsInMenuOrderUnderTheirKindWords) {
    const struct {
        string_view label;
        string_view command;
        Panel panel;
    } rows[] = {
        {"Chart", "CHART", Panel::chart},
        {"Watchlist", "WL", Panel::watchlist},
        {"News", "NEWS", Panel::news},
        {"Order Book", "BOOK", Panel::book},
        {"Options", "OMON", Panel::options},
        {"Portfolio", "PORT", Panel::portfolio},
        {"Markets", "WEI", Panel::markets},
        {"Yield Curve", "GC", Panel::curve},
        {"Congress Feed", "CONG", Panel::congress},
        {"Politicians", "POL", Panel::politicians},
        {"Alerts", "ALRT", Panel::alerts},
        {"Security Search", "SECF", Panel::search},
        {"Settings", "PREFS", Panel::settings},
        {"Help", "HELP", Panel::help},
        {"Trade Tape", "TAPE", Panel::tape},
        {"Market Heatmap", "MHEAT", Panel::marketHeatmap},
        {"Activity Radar", "RADAR", Panel::radar},
        {"Funding & OI", "FUNDING", Panel::funding},
        {"Volatility Map", "VOLMAP", Panel::volatility},
    };
    ASSERT_EQ(panelRows.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(panelRows[i].label, rows[i].label) << i;
        EXPECT_EQ(panelRows[i].command, rows[i].command) << rows[i].label;
        EXPECT_EQ(panelOf(rows[i].command), rows[i].panel) << rows[i].command;
    }
}

TEST(PanelRequest, ReadsPlacementKindAndSubject) {
    const struct {
        string_view text;
        string_view kindWord;
        string_view subject;
        DockZone zone;
    } cases[] = {
        {"NEW", "CHART", "", DockZone::right},
        {"NEW TAB NEWS", "NEWS", "", DockZone::center},
        {"NEW TAB", "CHART", "", DockZone::center},
        {"ADD CHART AAPL", "CHART", "AAPL", DockZone::right},
        {"SPLIT DOWN OB BTC", "OB", "BTC", DockZone::bottom},
        {"split below", "CHART", "", DockZone::bottom},
        {"SPLIT H TAPE", "TAPE", "", DockZone::bottom},
        {"SPLITH CONG AAPL", "CONG", "AAPL", DockZone::bottom},
        {"SPLIT RIGHT SECF apple pie", "SECF", "apple pie", DockZone::right},
        {"SPLIT V POL Nancy Pelosi", "POL", "Nancy Pelosi", DockZone::right},
        {"NEW DOWN", "DOWN", "", DockZone::right}, // placements belong to SPLIT, TAB to NEW
        {"SPLIT TAB", "TAB", "", DockZone::right},
    };
    const Registry registry;
    for (const auto& [text, kindWord, subject, zone] : cases) {
        const PanelRequest request = panelRequest(parse(registry, text).value());
        EXPECT_EQ(request.kindWord, kindWord) << text;
        EXPECT_EQ(request.subject, subject) << text;
        EXPECT_EQ(request.zone, zone) << text;
    }
}

TEST(Function, TagNamesAndContractGate) {
    EXPECT_EQ(tagName(Function::chart), "chart");
    EXPECT_EQ(tagName(Function::watchAdd), "watch_add");
    EXPECT_EQ(tagName(Function::delete_), "delete");
    EXPECT_EQ(tagName(Function::volatility), "volatility");
    // Every value's tag, in value order: the 75 functions of the command language.
    constexpr string_view tags[] = {
        "chart",    "candles",     "ohlc",       "line",       "area",      "interval",
        "range",    "sma",         "ema",        "vwap",       "bb",        "rsi",
        "macd",     "volume",      "heatmap",    "vprofile",   "delta",     "clear",
        "compare",  "log",         "trend",      "horizontal", "vertical",  "fib",
        "magnet",   "delete",      "escape",     "watchlist",  "watch_add", "watch_remove",
        "markets",  "curve",       "news",       "book",       "tape",      "options",
        "congress", "politicians", "track",      "untrack",    "alerts",    "portfolio",
        "accounts", "positions",   "orders",     "activity",   "buy",       "sell",
        "trade",    "demo",        "mode",       "layout",     "layouts",   "new_panel",
        "split",    "pop",         "link",       "sidebar",    "settings",  "theme",
        "title",    "close",       "focus",      "dock",       "resize",    "help",
        "refresh",  "search",      "fit",        "timing",     "footprint", "market_heatmap",
        "radar",    "funding",     "volatility",
    };
    ASSERT_EQ(functionCount, std::size(tags));
    for (std::size_t i = 0; i < std::size(tags); ++i)
        EXPECT_EQ(tagName(static_cast<Function>(i)), tags[i]) << i;
    EXPECT_TRUE(passesWithoutContract(Function::track));
    EXPECT_FALSE(passesWithoutContract(Function::book));
}

} // namespace
} // namespace command
