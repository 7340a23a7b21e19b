// The command language's word tables: function tag names, the 148 keywords, the sector keys and
// the panels that NEW and SPLIT add.
#include "command/command.hpp"

#include "base/ascii.hpp"
#include "market/market_types.hpp"

#include <algorithm>

namespace command {
namespace {

using F = Function;
using base::ascii::equalsIgnoringCase;

constexpr std::array<std::string_view, functionCount> tagNames = {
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

// Lookups do not depend on the order, since every text is unique.
constexpr Keyword keywords[] = {
    {"TIMING", F::timing},
    {"FIT", F::fit},
    {"RESET", F::fit},
    {"FOCUS", F::focus},
    {"DOCK", F::dock},
    {"RESIZE", F::resize},
    {"GP", F::chart},
    {"CHART", F::chart},
    {"CANDLE", F::candles},
    {"CANDLES", F::candles},
    {"BARS", F::ohlc},
    {"BAR", F::ohlc},
    {"OHLC", F::ohlc},
    {"LINE", F::line},
    {"AREA", F::area},
    {"SMA", F::sma},
    {"EMA", F::ema},
    {"VWAP", F::vwap},
    {"BB", F::bb},
    {"BOLLINGER", F::bb},
    {"RSI", F::rsi},
    {"MACD", F::macd},
    {"VOLUME", F::volume},
    {"VOL", F::volume},
    {"HEATMAP", F::heatmap},
    {"VPROFILE", F::vprofile},
    {"DELTA", F::delta},
    {"CVD", F::delta},
    {"TAPE", F::tape},
    {"FOOTPRINT", F::footprint},
    {"MHEAT", F::marketHeatmap},
    {"MARKETMAP", F::marketHeatmap},
    {"RADAR", F::radar},
    {"FUNDING", F::funding},
    {"VOLMAP", F::volatility},
    {"CLEAR", F::clear},
    {"CLR", F::clear},
    {"CMP", F::compare},
    {"COMPARE", F::compare},
    {"LOG", F::log},
    {"TL", F::trend},
    {"TREND", F::trend},
    {"TRENDLINE", F::trend},
    {"HL", F::horizontal},
    {"HLINE", F::horizontal},
    {"VL", F::vertical},
    {"VLINE", F::vertical},
    {"FIB", F::fib},
    {"MAGNET", F::magnet},
    {"MAG", F::magnet},
    {"DELETE", F::delete_},
    {"ESC", F::escape},
    {"WATCH", F::watchlist},
    {"WATCHLIST", F::watchlist},
    {"WL", F::watchlist},
    {"WEI", F::markets},
    {"MARKETS", F::markets},
    {"GC", F::curve},
    {"CURVE", F::curve},
    {"N", F::news},
    {"TOP", F::news},
    {"CN", F::news},
    {"NEWS", F::news},
    {"OB", F::book},
    {"BOOK", F::book},
    {"DEPTH", F::book},
    {"OMON", F::options},
    {"OPTIONS", F::options},
    {"CONG", F::congress},
    {"CONGRESS", F::congress},
    {"POL", F::politicians},
    {"TRACK", F::track},
    {"UNTRACK", F::untrack},
    {"ALRT", F::alerts},
    {"ALERTS", F::alerts},
    {"PORT", F::portfolio},
    {"PORTFOLIO", F::portfolio},
    {"ACCT", F::accounts},
    {"ACCOUNTS", F::accounts},
    {"POS", F::positions},
    {"POSITIONS", F::positions},
    {"ORD", F::orders},
    {"ORDERS", F::orders},
    {"ACTV", F::activity},
    {"BUY", F::buy},
    {"SELL", F::sell},
    {"TRADE", F::trade},
    {"DEMO", F::demo},
    {"MODE", F::mode},
    {"LAYOUT", F::layout},
    {"GRID", F::layout},
    {"LAYOUTS", F::layouts},
    {"NEW", F::newPanel},
    {"SPLIT", F::split},
    {"POP", F::pop},
    {"POPOUT", F::pop},
    {"LINK", F::link},
    {"SIDEBAR", F::sidebar},
    {"SB", F::sidebar},
    {"SETTINGS", F::settings},
    {"PREFS", F::settings},
    {"THEME", F::theme},
    {"TITLE", F::title},
    {"CLOSE", F::close},
    {"HELP", F::help},
    {"?", F::help},
    {"REFRESH", F::refresh},
    {"SYNC", F::refresh},
    {"SECF", F::search},
    {"SEARCH", F::search},
    {"FIND", F::search},
    {"RANGE", F::range},
    {"MOUNTAIN", F::area},
    {"BOLL", F::bb},
    {"COMP", F::compare},
    {"W", F::watchlist},
    {"MON", F::watchlist},
    {"LP", F::layout},
    {"ADD", F::newPanel},
    {"SPLITV", F::split},
    {"SPLITH", F::split},
    {"UNDOCK", F::pop},
    {"DOM", F::book},
    {"OPT", F::options},
    {"CHAIN", F::options},
    {"OMST", F::options},
    {"PROFILE", F::politicians},
    {"ALERT", F::alerts},
    {"PDF", F::settings},
    {"CONFIG", F::settings},
    {"RENAME", F::title},
    {"H", F::help},
    {"WORLD", F::markets},
    {"YC", F::curve},
    {"YCRV", F::curve},
    {"PRTU", F::portfolio},
    {"ACCTS", F::accounts},
    {"BAL", F::accounts},
    {"BALANCES", F::accounts},
    {"HOLDINGS", F::positions},
    {"BLTR", F::orders},
    {"ACTIVITY", F::activity},
    {"TXNS", F::activity},
    {"TRANSACTIONS", F::activity},
    {"WALLET", F::accounts},
    {"TICKET", F::trade},
    {"EMSX", F::trade},
    {"PAPER", F::mode},
};
static_assert(std::size(keywords) == 148);

// Timeframe words come first, so "1M" and "1D" are intervals and reach these only after RANGE.
constexpr std::string_view rangeWords[] = {"1D", "5D", "1M", "3M", "6M", "1Y", "5Y", "YTD", "ALL"};

constexpr std::string_view sectorKeys[] = {
    "EQUITY",   "EQ", "EQTY",   "ETF",  "INDEX", "IDX",  "CRNCY", "CURNCY",
    "CURRENCY", "FX", "CRYPTO", "GOVT", "GOV",   "BOND", "CMDTY", "COMDTY",
};

constexpr Function contractGateFunctions[] = {F::curve, F::news,    F::congress, F::politicians,
                                              F::track, F::untrack, F::alerts};

} // namespace

std::string_view tagName(Function function) { return tagNames[static_cast<std::size_t>(function)]; }

std::span<const Keyword> keywordTable() { return keywords; }

bool passesWithoutContract(Function function) {
    return std::ranges::find(contractGateFunctions, function) != std::end(contractGateFunctions);
}

std::optional<Function> parseFunction(std::string_view word) {
    for (const Keyword& keyword : keywords)
        if (equalsIgnoringCase(keyword.text, word)) return keyword.function;
    if (market::market_types::parseTimeframe(word)) return Function::interval;
    const auto spells = [word](std::string_view range) { return equalsIgnoringCase(range, word); };
    if (std::ranges::any_of(rangeWords, spells)) return Function::range;
    return std::nullopt;
}

bool isSectorKey(std::string_view word) {
    const std::size_t first = word.find_first_not_of("<>");
    if (first == std::string_view::npos) return false;
    word = word.substr(first, word.find_last_not_of("<>") - first + 1);
    const auto spells = [word](std::string_view key) { return equalsIgnoringCase(key, word); };
    return std::ranges::any_of(sectorKeys, spells);
}

const std::array<PanelRow, 19> panelRows = {{
    {"Chart", "CHART", F::chart, PanelSubject::security},
    {"Watchlist", "WL", F::watchlist, PanelSubject::security},
    {"News", "NEWS", F::news, PanelSubject::security},
    {"Order Book", "BOOK", F::book, PanelSubject::security},
    {"Options", "OMON", F::options, PanelSubject::security},
    {"Portfolio", "PORT", F::portfolio, PanelSubject::security},
    {"Markets", "WEI", F::markets, PanelSubject::security},
    {"Yield Curve", "GC", F::curve, PanelSubject::security},
    {"Congress Feed", "CONG", F::congress, PanelSubject::security},
    {"Politicians", "POL", F::politicians, PanelSubject::politician},
    {"Alerts", "ALRT", F::alerts, PanelSubject::security},
    {"Security Search", "SECF", F::search, PanelSubject::query},
    {"Settings", "PREFS", F::settings, PanelSubject::security},
    {"Help", "HELP", F::help, PanelSubject::security},
    {"Trade Tape", "TAPE", F::tape, PanelSubject::security},
    {"Market Heatmap", "MHEAT", F::marketHeatmap, PanelSubject::security},
    {"Activity Radar", "RADAR", F::radar, PanelSubject::security},
    {"Funding & OI", "FUNDING", F::funding, PanelSubject::security},
    {"Volatility Map", "VOLMAP", F::volatility, PanelSubject::security},
}};

std::optional<Panel> panelOf(std::string_view kindWord) {
    const std::optional<Function> function = parseFunction(kindWord);
    if (!function) return std::nullopt;
    const auto row = std::ranges::find(panelRows, *function, &PanelRow::function);
    if (row == panelRows.end()) return std::nullopt;
    return static_cast<Panel>(row - panelRows.begin());
}

} // namespace command
