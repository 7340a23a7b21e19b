// The command language: a security, an optional market-sector key, a function word and its
// arguments, ended by <GO>. Here the text becomes a ParsedCommand, a draft becomes a one-line
// hint, and a draft becomes the securities the command bar suggests. Nothing here runs a command.
//
//     const std::string normalised = TRY(normalize(text));      // before any word is read
//     const ParsedCommand command = TRY(parseAndRegister(registry, normalised));
#pragma once

#include "base/ascii.hpp"
#include "base/result.hpp"
#include "market/securities.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command {

using base::Error;
using base::Result;
using market::securities::Registry;
using market::securities::Symbol;

// Command and draft texts, after normalisation too.
inline constexpr std::size_t maxCommandBytes = 4096;

// What a command does. Tag names (tagName) are the snake_case names of the enumerators; studies
// are named by them too. interval and range are also reached from timeframe and range words;
// watchAdd and watchRemove only through the watchlist aliases.
enum class Function : std::uint8_t {
    chart,
    candles,
    ohlc,
    line,
    area,
    interval,
    range,
    sma,
    ema,
    vwap,
    bb,
    rsi,
    macd,
    volume,
    heatmap,
    vprofile,
    delta,
    clear,
    compare,
    log,
    trend,
    horizontal,
    vertical,
    fib,
    magnet,
    delete_,
    escape,
    watchlist,
    watchAdd,
    watchRemove,
    markets,
    curve,
    news,
    book,
    tape,
    options,
    congress,
    politicians,
    track,
    untrack,
    alerts,
    portfolio,
    accounts,
    positions,
    orders,
    activity,
    buy,
    sell,
    trade,
    demo,
    mode,
    layout,
    layouts,
    newPanel,
    split,
    pop,
    link,
    sidebar,
    settings,
    theme,
    title,
    close,
    focus,
    dock,
    resize,
    help,
    refresh,
    search,
    fit,
    timing,
    footprint,
    marketHeatmap,
    radar,
    funding,
    volatility,
};
inline constexpr std::size_t functionCount = 75;

// "chart", "watch_add", "market_heatmap" and so on.
std::string_view tagName(Function function);

struct Keyword {
    std::string_view text; // upper case, unique
    Function function;
};
// The 148 function words, each naming one function.
std::span<const Keyword> keywordTable();

// The functions a security without a venue contract may run; any other gives `NoCryptoContract`.
bool passesWithoutContract(Function function);

struct ParsedCommand {
    std::optional<std::size_t> security; // registry index; none when the text starts with a function
    std::string_view args;               // a slice of the normalised text, or a constant alias text
    Function function = Function::chart;
    bool splitHorizontal = false; // the function word was SPLITH
};

// ---- Words ---------------------------------------------------------------------------------

// The four word separators: space, tab, carriage return and line feed.
inline constexpr std::string_view separators = base::ascii::blanks;

// `text` without separators at either end.
using base::ascii::trim;

struct Taken {
    std::string_view first; // the first word
    std::string_view rest;  // what follows, trimmed
};
Taken take(std::string_view text);

// A keyword, else a timeframe word (interval), else a range word (range), ignoring ASCII case
// except where the timeframe words need it ("M" and "1M" are a month, "1m" a minute).
std::optional<Function> parseFunction(std::string_view word);

// One of the 16 market-sector words, with surrounding < and > ignored.
bool isSectorKey(std::string_view word);

// The text after an optional "US" and a sector key ("US Equity GP" gives "GP"), or the text
// itself, unchanged, when it does not start with a sector key. The result always lies inside
// the text, so its start tells where the security's words end.
std::string_view keyed(std::string_view text);

// ---- Parsing -------------------------------------------------------------------------------

// Drops every <GO> word and joins the words with single spaces. The command executor reads no
// word of a text before this, so "CLOSE <GO>" and "ESC <GO>" are the words CLOSE and ESC.
// Errors: `CommandTooLong` (over 4096 bytes), `InvalidCommand` (not UTF-8, or a zero byte).
Result<std::string> normalize(std::string_view text);

// Parses a normalised text and never changes the registry: an unknown security fails with
// `UnknownSecurityOrCommand`. The hint, the suggestions and the palette parse this way.
// Errors: `EmptyCommand`, `UnknownFunction`, `UnknownSecurityOrCommand`, `NoCryptoContract`, and
// those of resolution.
Result<ParsedCommand> parse(const Registry& registry, std::string_view normalised);

// The executor's parse: a security the registry does not hold yet, or one named with a sector
// key, is resolved and registered. Errors as parse, and those of registration.
Result<ParsedCommand> parseAndRegister(Registry& registry, std::string_view normalised);

// Applies the aliases of a function word: SPLITH, WATCH ADD/RM/DEL/REMOVE, MODE REAL and PAPER.
void normalizeAlias(ParsedCommand& command, std::string_view functionWord);

// A command whose security the registry does not hold yet, read as it would be once registered:
// the security resolved but not added, and the function after it. For a text that parse fails
// with `UnknownSecurityOrCommand`; errors: those of resolution, `UnknownFunction`,
// `NoCryptoContract`.
struct Unregistered {
    market::securities::OwnedSymbol security;
    ParsedCommand command; // without a security index
};
Result<Unregistered> parseUnregistered(const Registry& registry, std::string_view normalised);

// The function a raw text would run, resolving an unknown security on the fly without adding
// it. Errors: those of normalize and parse, `InvalidSymbol` for an unresolvable first word.
Result<Function> resolveFunction(const Registry& registry, std::string_view text);

// Whether a raw text opens an order ticket (buy, sell or trade).
bool opensTicket(const Registry& registry, std::string_view text);

// Securities separated by commas or blanks ("AAPL, MSFT NVDA", "SPX Index, BTC"), each at most
// once, in first-appearance order, registering those the registry does not hold yet. Errors:
// `EmptySecurityList`, `InvalidSecurityList` (an empty element, a leading US or sector key, a
// function word), `SecurityListFull` (more than `capacity`), and those of parsing.
Result<std::vector<std::size_t>> parseSecurityList(Registry& registry, std::string_view text,
                                                   std::size_t capacity);

// A command text that parses back to this security's chart, whatever the security is called:
// its market key, then the class word ("LINK Curncy", "xyz:AAPL US Equity", "SPX Index"). A
// market key alone is not enough, since the venue's LINK, W or POL are also function words.
std::string securityCommand(const Registry& registry, std::size_t index);

// ---- Hints ---------------------------------------------------------------------------------

inline constexpr std::string_view hintTooLong = "Command too long";
inline constexpr std::string_view hintUnrecognised = "Unrecognised command";
inline constexpr std::string_view hintOverflow = "Command hint too long";
inline constexpr std::string_view hintPrompt = "Type a ticker and press <GO> (Enter). HELP for functions.";

// Labels a study for the hint ("SMA 20"), or fails for parameters the chart refuses. The chart
// library supplies it (its study parser and label), since it sits above this one.
using StudyLabel = std::function<Result<std::string>(std::string_view tag, std::string_view args)>;

struct HintContext {
    const Registry& registry;
    StudyLabel studyLabel;
};

// What a draft would do, in at most 4096 bytes: an error text, the prompt, or the function's
// wording after the security's market key.
std::string hint(const HintContext& context, std::string_view draft);
std::string hintFor(const HintContext& context, const Symbol* security, Function function,
                    std::string_view args);

// The command bar's draft as the native layer reports it. An invalid draft is kept empty.
enum class DraftStatus : std::uint8_t { valid, tooLong, unrecognised };

class Draft {
public:
    // Stores the text and returns whether the draft or its status changed (a redraw is due).
    bool update(std::string_view text);

    std::string_view text() const { return text_; }
    DraftStatus status() const { return status_; }
    // "Command too long" or "Unrecognised command" for an invalid draft, else its hint.
    std::string hint(const HintContext& context) const;

private:
    std::string text_;
    DraftStatus status_ = DraftStatus::valid;
};

// ---- Suggestions ---------------------------------------------------------------------------

inline constexpr std::size_t maxSuggestions = 8;
inline constexpr std::size_t suggestionCandidates = 12;

// One security under the command bar. `command` is securityCommand, so choosing the row opens
// this security even when its market key is also a function word.
struct SuggestionRow {
    std::size_t security = 0; // registry index
    std::string label;        // the market key
    std::string detail;       // the security's name
    std::string command;
    std::string key; // the market key
    std::string name;
    std::string_view assetClass; // "Equity", "ETF", "Index", "FX", "Crypto", "Govt", "Comdty"
};

// At most 8 searched securities with distinct market keys; none for a draft that is too long,
// empty, or runs a function other than chart.
std::vector<SuggestionRow> suggestions(const Registry& registry, std::string_view draft);
// The compact JSON array: label, detail, command, key, name, asset_class; "[]" when empty.
std::string suggestionsJson(std::span<const SuggestionRow> rows);

// ---- Panels added by NEW and SPLIT ---------------------------------------------------------

// The 19 kinds of pane that NEW, SPLIT and the add-panel menus offer, in menu order.
enum class Panel : std::uint8_t {
    chart,
    watchlist,
    news,
    book,
    options,
    portfolio,
    markets,
    curve,
    congress,
    politicians,
    alerts,
    search,
    settings,
    help,
    tape,
    marketHeatmap,
    radar,
    funding,
    volatility,
};

// What the words after a panel's kind word configure: a security (for the congress panel a
// ticker pane for it), the search query, or the politician.
enum class PanelSubject : std::uint8_t { security, query, politician };

struct PanelRow {
    std::string_view label;   // "Order Book"
    std::string_view command; // the kind word the menus send after NEW: "BOOK"
    Function function;        // any keyword of this function names the panel
    PanelSubject subject;
};
extern const std::array<PanelRow, 19> panelRows;

// The panel a kind word names: any keyword of the panel's function ("OB", "DEPTH" and "BOOK").
std::optional<Panel> panelOf(std::string_view kindWord);

// Dock zones, numbered as the workspace numbers them.
enum class DockZone : std::uint8_t { center, left, right, top, bottom };

struct PanelRequest {
    std::string_view kindWord; // "CHART" when the text names none
    std::string_view subject;  // the remaining words
    DockZone zone = DockZone::right;
};

// Reads the arguments of a new_panel or split command: NEW TAB adds a tab; SPLIT DOWN, BELOW or H
// (and SPLITH) split downwards; SPLIT RIGHT or V, and everything else, to the right.
PanelRequest panelRequest(const ParsedCommand& command);

} // namespace command
