// The one-line hint that says what a draft command would do, and the command bar's draft.
#include "command/command.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "market/market_types.hpp"

namespace command {
namespace {

using base::ascii::equalsIgnoringCase;
using base::ascii::startsWithIgnoringCase;
namespace securities = market::securities;
namespace market_types = market::market_types;

inline constexpr std::size_t maxStudyLabelBytes = 128;

// Indexed by Timeframe.
constexpr std::array<std::string_view, market_types::timeframeCount> intervalWordings = {
    "1 minute", "5 minutes", "15 minutes", "30 minutes", "1 hour", "4 hours", "1 day", "1 week", "1 month",
};

constexpr std::string_view rangeWords[] = {"1D", "5D", "1M", "3M", "6M", "1Y", "5Y", "YTD", "ALL"};

struct WordingInput {
    const HintContext& context;
    Function function;
    std::string_view args;
};

using Handler = std::string (*)(const WordingInput&);

// A function's wording: a constant text, the text around the arguments, or a handler that reads
// them. A wording with arguments that outgrows the hint's 4096 bytes gives way to its fallback.
struct Wording {
    Function function;
    std::string_view text;        // the wording, or what goes before the arguments
    std::string_view after;       // what follows the arguments
    std::string_view fallback;    // set when the arguments are shown
    std::string_view withoutArgs; // set when the wording differs without arguments
    Handler handler = nullptr;
};

std::string fitted(std::string_view before, std::string_view args, std::string_view after,
                   std::string_view fallback) {
    if (before.size() + args.size() + after.size() > maxCommandBytes) return std::string{fallback};
    std::string text{before};
    text += args;
    text += after;
    return text;
}

bool is(std::string_view args, std::string_view word) { return equalsIgnoringCase(args, word); }

std::string intervalWording(const WordingInput& input) {
    const auto timeframe = market_types::parseTimeframe(input.args);
    if (!timeframe) return std::string{hintUnrecognised};
    return fitted("Interval ", intervalWordings[static_cast<std::size_t>(*timeframe)], "", "Interval");
}

std::string rangeWording(const WordingInput& input) {
    for (const std::string_view word : rangeWords)
        if (is(input.args, word)) return fitted("Show ", word, "", "Range");
    return std::string{hintUnrecognised};
}

std::string studyWording(const WordingInput& input) {
    if (!input.context.studyLabel) return std::string{hintUnrecognised};
    const auto label = input.context.studyLabel(tagName(input.function), input.args);
    if (!label) return std::string{hintUnrecognised};
    return fitted("Toggle ", base::utf8::cut(*label, maxStudyLabelBytes), "", "Indicator");
}

std::string clearWording(const WordingInput& input) {
    return std::string{startsWithIgnoringCase(input.args, "draw") ? "Remove all drawings"
                                                                  : "Remove all indicators"};
}

std::string compareWording(const WordingInput& input) {
    if (input.args.empty() || is(input.args, "OFF") || is(input.args, "NONE")) return "Remove comparison";
    return fitted("Compare with ", input.args, "", "Comparison");
}

std::string portfolioWording(const WordingInput& input) {
    const std::string_view args = input.args;
    if (is(args, "REFRESH") || is(args, "SYNC")) return "Reload portfolio accounts now";
    if (is(args, "SETUP")) return "Crypto wallet settings";
    if (is(args, "CONNECT") || is(args, "LINK")) return "Connect a crypto wallet";
    return "Crypto venue account, collateral, positions and orders";
}

std::string ticketWording(const WordingInput& input) {
    const std::string_view side = input.function == Function::buy    ? "Order ticket: Buy"
                                  : input.function == Function::sell ? "Order ticket: Sell"
                                                                     : "Order ticket: Trade";
    if (input.args.empty()) return std::string{side};
    return fitted(std::string{side} + ' ', input.args, "", "Order ticket");
}

std::string modeWording(const WordingInput& input) {
    if (is(input.args, "LIVE")) return "Choose LIVE trading in wallet settings";
    if (is(input.args, "TESTNET") || is(input.args, "PAPER")) return "Use TESTNET trading";
    return "Choose TESTNET or LIVE trading";
}

// The hint's own word tests: it treats NONE as unlinking, though the executor also takes OFF
// and 0, so "LINK OFF" reads as a group.
std::string linkWording(const WordingInput& input) {
    if (input.args.empty() || is(input.args, "NONE")) return "Unlink focused pane";
    return fitted("Link focused pane to the ", input.args, " group", "Link pane");
}

using F = Function;

constexpr Wording constant(Function function, std::string_view text) {
    return {.function = function, .text = text};
}
constexpr Wording shown(Function function, std::string_view before, std::string_view fallback,
                        std::string_view after = {}) {
    return {.function = function, .text = before, .after = after, .fallback = fallback};
}
constexpr Wording read(Function function, Handler handler) {
    return {.function = function, .text = {}, .handler = handler};
}

// In Function order.
constexpr std::array<Wording, functionCount> wordings = {{
    constant(F::chart, "Load focused chart"),
    constant(F::candles, "Chart type Candles"),
    constant(F::ohlc, "Chart type Bars"),
    constant(F::line, "Chart type Line"),
    constant(F::area, "Chart type Area"),
    read(F::interval, intervalWording),
    read(F::range, rangeWording),
    read(F::sma, studyWording),
    read(F::ema, studyWording),
    read(F::vwap, studyWording),
    read(F::bb, studyWording),
    read(F::rsi, studyWording),
    read(F::macd, studyWording),
    constant(F::volume, "Toggle volume"),
    constant(F::heatmap, "Toggle observed liquidity heatmap"),
    constant(F::vprofile, "Toggle session volume profile"),
    constant(F::delta, "Toggle cumulative trade delta"),
    read(F::clear, clearWording),
    read(F::compare, compareWording),
    constant(F::log, "Toggle log scale"),
    constant(F::trend, "Draw trend line"),
    constant(F::horizontal, "Draw horizontal line"),
    constant(F::vertical, "Draw vertical line"),
    constant(F::fib, "Draw Fibonacci retracement"),
    constant(F::magnet, "Toggle magnet (snap to OHLC)"),
    constant(F::delete_, "Delete selected drawing"),
    constant(F::escape, "Cancel drawing"),
    constant(F::watchlist, "Watchlist"),
    shown(F::watchAdd, "Add ", "Watchlist", " to watchlist"),
    shown(F::watchRemove, "Remove ", "Watchlist", " from watchlist"),
    constant(F::markets, "Crypto venue markets"),
    constant(F::curve, "US Treasury yield curve"),
    constant(F::news, "News headlines"),
    constant(F::book, "Order book (depth)"),
    constant(F::tape, "Live public trade tape"),
    constant(F::options, "Option chain: calls and puts by strike, IV and Greeks"),
    constant(F::congress, "Congressional trades"),
    {.function = F::politicians,
     .text = "Politician profile: ",
     .fallback = "Politician profile",
     .withoutArgs = "Politicians"},
    shown(F::track, "Track ", "Track politician", " (alert on new filings)"),
    shown(F::untrack, "Stop tracking ", "Stop tracking"),
    constant(F::alerts, "Alerts"),
    read(F::portfolio, portfolioWording),
    constant(F::accounts, "Accounts and balances"),
    constant(F::positions, "Positions with unrealised P&L"),
    constant(F::orders, "Orders"),
    constant(F::activity, "Account activity"),
    read(F::buy, ticketWording),
    read(F::sell, ticketWording),
    read(F::trade, ticketWording),
    constant(F::demo, "Use local sample data"),
    read(F::mode, modeWording),
    {.function = F::layout, .text = "Layout ", .fallback = "Layout", .withoutArgs = "Saved layouts"},
    constant(F::layouts, "Saved layouts"),
    {.function = F::newPanel,
     .text = "Add panel: ",
     .fallback = "Add panel",
     .withoutArgs = "Add a chart pane"},
    shown(F::split, "Split ", "Split pane"),
    constant(F::pop, "Pop the focused pane out into its own window"),
    read(F::link, linkWording),
    {.function = F::sidebar, .text = "Sidebar ", .fallback = "Sidebar", .withoutArgs = "Toggle the sidebar"},
    constant(F::settings, "Settings: appearance, fonts, density, hotkeys, panels, layouts"),
    shown(F::theme, "Theme ", "Theme"),
    shown(F::title, "Rename tab to ", "Rename tab"),
    constant(F::close, "Close focused pane"),
    shown(F::focus, "Focus pane ", "Focus pane"),
    shown(F::dock, "Dock ", "Dock pane"),
    shown(F::resize, "Resize split ", "Resize split"),
    constant(F::help, "Help"),
    constant(F::refresh, "Refresh Congress disclosures"),
    shown(F::search, "Search venue contracts: ", "Search venue contracts"),
    constant(F::fit, "Fit chart"),
    constant(F::timing, "Toggle frame timing"),
    constant(F::footprint, "Toggle executed buy/sell volume footprints"),
    constant(F::marketHeatmap, "Streaming market heatmap"),
    constant(F::radar, "Live market activity radar"),
    constant(F::funding, "Funding and open-interest history"),
    constant(F::volatility, "Live options volatility map and skew"),
}};

constexpr bool inFunctionOrder() {
    for (std::size_t i = 0; i < wordings.size(); ++i)
        if (static_cast<std::size_t>(wordings[i].function) != i) return false;
    return true;
}
static_assert(inFunctionOrder());

std::string wordingOf(const WordingInput& input) {
    const Wording& wording = wordings[static_cast<std::size_t>(input.function)];
    if (wording.handler) return wording.handler(input);
    if (!wording.withoutArgs.empty() && input.args.empty()) return std::string{wording.withoutArgs};
    if (wording.fallback.empty()) return std::string{wording.text};
    return fitted(wording.text, input.args, wording.after, wording.fallback);
}

} // namespace

std::string hintFor(const HintContext& context, const Symbol* security, Function function,
                    std::string_view args) {
    std::string wording = wordingOf({context, function, args});
    if (wording == hintUnrecognised || !security) return wording;

    const std::string key = securities::marketKey(context.registry, *security);
    std::string text;
    if (function != Function::chart) {
        text = key + ": " + wording;
    } else if (security->name.empty() || security->name == security->key) {
        text = "Load " + key;
    } else {
        text = "Load " + key + " — " + std::string{security->name};
    }
    if (text.size() > maxCommandBytes) return std::string{hintOverflow};
    return text;
}

std::string hint(const HintContext& context, std::string_view draft) {
    if (draft.size() > maxCommandBytes) return std::string{hintTooLong};
    const auto normalised = normalize(draft);
    if (!normalised) return std::string{hintUnrecognised};
    if (normalised->empty()) return std::string{hintPrompt};

    const auto parsed = parse(context.registry, *normalised);
    if (parsed) {
        const Symbol* security = parsed->security ? &context.registry.record(*parsed->security) : nullptr;
        return hintFor(context, security, parsed->function, parsed->args);
    }
    if (parsed.error() != Error::UnknownSecurityOrCommand) return std::string{hintUnrecognised};

    // A security the registry does not hold yet: what the command would do once it registers it.
    const auto unregistered = parseUnregistered(context.registry, *normalised);
    if (!unregistered) return std::string{hintUnrecognised};
    return hintFor(context, &unregistered->security.symbol(), unregistered->command.function,
                   unregistered->command.args);
}

bool Draft::update(std::string_view text) {
    DraftStatus status = DraftStatus::valid;
    if (text.size() > maxCommandBytes) {
        status = DraftStatus::tooLong;
    } else if (text.find('\0') != std::string_view::npos || !base::utf8::valid(text)) {
        status = DraftStatus::unrecognised;
    }
    if (status != DraftStatus::valid) text = {};
    if (status == status_ && text == text_) return false;
    text_.assign(text);
    status_ = status;
    return true;
}

std::string Draft::hint(const HintContext& context) const {
    switch (status_) {
    case DraftStatus::tooLong:
        return std::string{hintTooLong};
    case DraftStatus::unrecognised:
        return std::string{hintUnrecognised};
    case DraftStatus::valid:
        break;
    }
    return command::hint(context, text_);
}

} // namespace command
