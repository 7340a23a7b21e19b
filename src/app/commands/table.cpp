#include "app/commands/table.hpp"

#include "app/charts/chart_commands.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/market_actions.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/popouts.hpp"
#include "base/ascii.hpp"
#include "boundary/kesto.h"
#include "command/palette.hpp"
#include "market/market_types.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace app::commands::table {
namespace {

using base::Error;
using base::fail;
using base::ascii::equalsIgnoringCase;
using command::Function;
using command::ParsedCommand;
using pane_actions::BoundPanel;

using Handler = base::Result<void> (*)(App&, const ParsedCommand&);

// A word count argument as integer: `InvalidCharacter` for anything but digits, `Overflow`.
template <typename Integer>
base::Result<Integer> integer(std::string_view word) {
    Integer value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc::result_out_of_range) return fail(Error::Overflow);
    if (error != std::errc{} || end != word.data() + word.size()) return fail(Error::InvalidCharacter);
    return value;
}

base::Result<double> number(std::string_view word) {
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc::result_out_of_range) return fail(Error::Overflow);
    if (error != std::errc{} || end != word.data() + word.size()) return fail(Error::InvalidCharacter);
    return value;
}

// The words of the arguments, split at spaces and tabs.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (command::Taken taken = command::take(text); !taken.first.empty(); taken = command::take(taken.rest))
        out.push_back(taken.first);
    return out;
}

bool isChartFunction(Function function) {
    return function <= Function::delete_ || function == Function::fit || function == Function::footprint;
}

// ---- Chart views ------------------------------------------------------------------------------

base::Result<void> interval(App& app, const ParsedCommand& command) {
    app.view.interval = TRY(market::market_types::parseTimeframe(command.args));
    return chart_pane::requestSelected(app);
}

base::Result<void> range(App& app, const ParsedCommand& command) {
    const auto& presets = market::market_types::rangePresets;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (!equalsIgnoringCase(command.args, presets[i].label)) continue;
        app.view.range = static_cast<std::uint8_t>(i);
        app.view.interval = presets[i].defaultTimeframe;
        return chart_pane::requestSelected(app);
    }
    return fail(Error::InvalidRange);
}

// ---- Watchlist and panels ---------------------------------------------------------------------

constexpr std::string_view watchlistUnchanged = "Watchlist unchanged";

// Daily bars over the default range for each security the watchlist did not hold before, so that
// its row shows a price and a sparkline without waiting for the tick.
void requestWatchedBars(App& app, std::span<const std::uint64_t> added,
                        std::span<const std::uint64_t> before) {
    for (const std::uint64_t security : added) {
        if (std::ranges::find(before, security) == before.end())
            history_requests::watchRequest(app, security);
    }
}

base::Result<void> watchEdit(App& app, const ParsedCommand& command, bool add) {
    // At most one security per byte of the list.
    const std::vector<std::size_t> indices =
        TRY(command::parseSecurityList(app.registry, command.args, command.args.size()));
    TRY(security_lookup::ensureSlots(app));
    const std::vector<std::uint64_t> list(indices.begin(), indices.end());
    const std::vector<std::uint64_t> before = add ? app.watchlist.items() : std::vector<std::uint64_t>{};
    const bool changed = add ? TRY(app.watchlist.appendBatch(list, app.registry.count()))
                             : TRY(app.watchlist.removeBatch(list, app.registry.count()));
    if (!changed) app.status.set(watchlistUnchanged, false);
    if (add && changed && !app.session.offline) requestWatchedBars(app, list, before);
    return {};
}

base::Result<void> watchAdd(App& app, const ParsedCommand& command) { return watchEdit(app, command, true); }
base::Result<void> watchRemove(App& app, const ParsedCommand& command) {
    return watchEdit(app, command, false);
}

base::Result<void> markets(App& app, const ParsedCommand&) {
    app.panes.bound.listOffset = 0;
    return {};
}

base::Result<void> search(App& app, const ParsedCommand& command) {
    if (command.args.size() > workspace::maxQueryBytes) return fail(Error::QueryTooLong);
    app.panes.bound.listOffset = 0;
    workspace::Pane* pane = pane_actions::focusedBoundPane(app);
    if (!pane) return {};
    return pane->setQuery(command.args);
}

base::Result<void> newPanel(App& app, const ParsedCommand& command) {
    const command::PanelRequest request = command::panelRequest(command);
    const std::optional<std::size_t> security = command.security ? command.security : focusedSecurity(app);
    return addPanelFor(app, request.kindWord, request.subject, security,
                       static_cast<workspace::DockZone>(request.zone));
}

base::Result<void> book(App& app, const ParsedCommand& command) {
    return panes::market_actions::openMonitor(app, workspace::PaneKind::book,
                                              command.security ? command.security : focusedSecurity(app));
}

// The options chain is Derive's: the venue follows, and the crypto pane lists its options.
base::Result<void> options(App& app, const ParsedCommand&) { return openOptions(app); }

base::Result<void> tape(App& app, const ParsedCommand& command) {
    return panes::market_actions::openMonitor(app, workspace::PaneKind::tape,
                                              command.security ? command.security : focusedSecurity(app));
}

// ---- Settings -------------------------------------------------------------------------------

struct SectionWord {
    std::string_view word;
    command::palette::Section section;
};
constexpr std::array<SectionWord, 12> sectionWords = {{
    {"appearance", command::palette::Section::appearance},
    {"style", command::palette::Section::appearance},
    {"hotkeys", command::palette::Section::hotkeys},
    {"shortcuts", command::palette::Section::hotkeys},
    {"panels", command::palette::Section::panels},
    {"panel defaults", command::palette::Section::panels},
    {"layouts", command::palette::Section::layouts},
    {"wallets", command::palette::Section::wallets},
    {"trading", command::palette::Section::trading},
    {"market data", command::palette::Section::trading},
    {"agents", command::palette::Section::agents},
    {"agent", command::palette::Section::agents},
}};

base::Result<void> settings(App& app, const ParsedCommand& command) {
    if (command.args.empty()) return {};
    for (const SectionWord& row : sectionWords) {
        if (!equalsIgnoringCase(command.args, row.word)) continue;
        workspace::Pane& pane = app.panes.settingsPane;
        TRY(pane.setQuery(command::palette::query(row.section)));
        pane.scroll = 0;
        if (app.panes.bound.pane == pane.id) app.panes.bound.listOffset = 0;
        return {};
    }
    return fail(Error::UnknownSettingsSection);
}

constexpr std::string_view layoutsQuery = "layouts";

base::Result<void> layouts(App& app, const ParsedCommand&) {
    workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane) return fail(Error::NoFocusedPane);
    TRY(pane->setQuery(layoutsQuery));
    pane->scroll = 0;
    if (app.panes.bound.pane == pane->id) app.panes.bound.listOffset = 0;
    app.layouts.layout_browser.reload = true;
    return {};
}

base::Result<void> layout(App& app, const ParsedCommand& command) { return layoutCommand(app, command.args); }

base::Result<void> theme(App& app, const ParsedCommand& command) {
    const std::string_view word = command.args;
    if (equalsIgnoringCase(word, "DARK")) {
        setTheme(app, settings::ThemeMode::dark);
    } else if (equalsIgnoringCase(word, "LIGHT")) {
        setTheme(app, settings::ThemeMode::light);
    } else if (equalsIgnoringCase(word, "NEXT") || equalsIgnoringCase(word, "PREV") ||
               equalsIgnoringCase(word, "PREVIOUS")) {
        setTheme(app, app.ui.palette.dark ? settings::ThemeMode::light : settings::ThemeMode::dark);
    } else {
        AppearanceWord appearance = themeAppearanceCommand(app, word);
        if (!appearance.recognised) return fail(Error::ChooseDarkOrLight);
        TRY(std::move(appearance.result));
        return persistence::applyUserPreferences(app);
    }
    return {};
}

base::Result<void> timing(App& app, const ParsedCommand&) {
    const bool on = !app.frameTiming.enabled;
    if (on) app.frameTiming = {};
    app.frameTiming.enabled = on;
    kesto_set_frame_timing(on ? 1 : 0);
    return {};
}

base::Result<void> sidebar(App& app, const ParsedCommand& command) {
    app.layouts.sidebarRename.clear();
    const std::string_view word = command.args;
    bool& visible = app.view.sidebarVisible;
    bool& right = app.view.sidebarRight;
    if (equalsIgnoringCase(word, "LEFT")) {
        visible = true;
        right = false;
    } else if (equalsIgnoringCase(word, "RIGHT")) {
        visible = true;
        right = true;
    } else if (equalsIgnoringCase(word, "SHOW")) {
        visible = true;
    } else if (equalsIgnoringCase(word, "HIDE")) {
        visible = false;
    } else if (equalsIgnoringCase(word, "SWAP")) {
        right = !right;
    } else {
        visible = !visible;
    }
    kesto_relayout();
    return {};
}

// ---- Panes of the workspace -----------------------------------------------------------------

base::Result<void> pop(App& app, const ParsedCommand&) { return popouts::popFocused(app); }

struct LinkName {
    std::string_view name;
    workspace::LinkGroup group;
};
constexpr std::array<LinkName, 5> linkNames = {{
    {"red", workspace::LinkGroup::red},
    {"orange", workspace::LinkGroup::orange},
    {"green", workspace::LinkGroup::green},
    {"blue", workspace::LinkGroup::blue},
    {"purple", workspace::LinkGroup::purple},
}};

base::Result<void> link(App& app, const ParsedCommand& command) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return {};
    const std::string_view word = command.args;
    std::optional<workspace::LinkGroup> group;
    if (!word.empty() && !equalsIgnoringCase(word, "OFF") && !equalsIgnoringCase(word, "NONE") &&
        word != "0") {
        const auto named = std::ranges::find_if(
            linkNames, [&](const LinkName& l) { return equalsIgnoringCase(word, l.name); });
        if (named == linkNames.end()) return fail(Error::InvalidLink);
        group = named->group;
    }
    const std::optional<workspace::PaneId> focused = ws->focusedId();
    if (!focused) return fail(Error::NoFocusedPane);
    TRY(ws->setLink(*focused, group));
    // A linked monitor takes its group's security.
    return monitor_panes::restoreWorkspaceMonitors(app);
}

base::Result<void> title(App& app, const ParsedCommand& command) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return {};
    app.panes.tabRename.clear();
    const std::optional<workspace::PaneId> focused = ws->focusedId();
    if (!focused) return fail(Error::NoFocusedPane);
    return pane_actions::setTitle(app, *focused, command.args);
}

base::Result<void> close(App& app, const ParsedCommand&) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return {};
    const std::optional<workspace::PaneId> focused = ws->focusedId();
    if (!focused) return fail(Error::NoFocusedPane);
    return pane_actions::closePane(app, *focused);
}

base::Result<void> focus(App& app, const ParsedCommand& command) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    pane_actions::syncFocused(app);
    const std::string_view word = command.args;
    std::optional<workspace::PaneId> id;
    if (equalsIgnoringCase(word, "NEXT") || equalsIgnoringCase(word, "PREV")) {
        id = nextPane(*ws, equalsIgnoringCase(word, "PREV"));
    } else {
        id = TRY(integer<workspace::PaneId>(word));
    }
    if (!id || !ws->focus(*id)) return fail(Error::UnknownPane);
    app.settingsWindow.focused = false;
    pane_actions::activateFocused(app);
    return {};
}

// The volatility pane shows Derive's options: the venue follows it.
base::Result<void> volatility(App& app, const ParsedCommand&) {
    return pane_actions::activateFocusedCrypto(app);
}

struct ZoneWord {
    std::string_view word;
    workspace::DockZone zone;
};
constexpr std::array<ZoneWord, 5> zoneWords = {{
    {"center", workspace::DockZone::center},
    {"left", workspace::DockZone::left},
    {"right", workspace::DockZone::right},
    {"top", workspace::DockZone::top},
    {"bottom", workspace::DockZone::bottom},
}};

base::Result<void> dock(App& app, const ParsedCommand& command) {
    if (command.args.empty() || equalsIgnoringCase(command.args, "BACK")) return popouts::dockFocused(app);
    if (!pane_actions::current(app)) return fail(Error::WorkspaceUnavailable);
    const std::vector<std::string_view> w = words(command.args);
    const workspace::PaneId pane = TRY(integer<workspace::PaneId>(w[0]));
    if (w.size() < 2) return fail(Error::MissingTarget);
    const workspace::PaneId target = TRY(integer<workspace::PaneId>(w[1]));
    if (w.size() < 3) return fail(Error::MissingDockZone);
    if (w.size() > 3) return fail(Error::UnexpectedArgument);
    pane_actions::syncFocused(app);
    const auto zone =
        std::ranges::find_if(zoneWords, [&](const ZoneWord& z) { return equalsIgnoringCase(w[2], z.word); });
    if (zone == zoneWords.end()) return fail(Error::InvalidDockZone);
    TRY(pane_actions::dockPane(app, pane, target, zone->zone));
    popouts::raiseFocusedPane(app);
    return {};
}

base::Result<void> resize(App& app, const ParsedCommand& command) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const std::vector<std::string_view> w = words(command.args);
    if (w.empty()) return fail(Error::MissingNode);
    if (w.size() < 2) return fail(Error::MissingRatio);
    const std::size_t node = TRY(integer<std::size_t>(w[0]));
    const double ratio = TRY(number(w[1]));
    if (node >= ws->tree().nodes().size() || !ws->tree().split(node)) return fail(Error::InvalidSplit);
    if (!std::isfinite(ratio) || ratio < workspace::minRatio || ratio > workspace::maxRatio || w.size() > 2)
        return fail(Error::InvalidRatio);
    return ws->setRatio(node, ratio);
}

base::Result<void> news(App& app, const ParsedCommand& command) {
    return monitor_panes::openNews(app, command.security);
}

// "CONGRESS REFRESH [house|senate] [limit]" starts a disclosure run with the words after it.
// "CONG" opens the feed; "AAPL CONG" a ticker pane of the security.
base::Result<void> congress(App& app, const ParsedCommand& command) {
    constexpr std::string_view refreshWord = "refresh";
    if (command.security) {
        const std::string_view key = app.registry.record(*command.security).key;
        if (key.empty() || key.size() > congress::congress_prefs::maxTickerBytes)
            return fail(Error::InvalidTicker);
        congress::congress_prefs::Congress document;
        document.ticker = std::string{key};
        return congress_actions::openCongressPane(app, workspace::PaneKind::ticker, std::move(document),
                                                  congress_actions::Placement::focusOrAdd);
    }
    if (!base::ascii::startsWithIgnoringCase(command.args, refreshWord)) {
        congress_ui::openFeed(app);
        return {};
    }
    std::string_view rest = std::string_view{command.args}.substr(refreshWord.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return congress_view::startDisclosures(app, rest);
}

// "POL" opens the directory, "POL <name or id>" the politician's profile.
base::Result<void> politicians(App& app, const ParsedCommand& command) {
    const std::string_view args = command::trim(command.args);
    if (args.empty())
        return congress_actions::openCongressPane(app, workspace::PaneKind::politicians, {},
                                                  congress_actions::Placement::focusOrAdd);
    congress::congress_prefs::Congress document = TRY(congress_actions::profilePreferences(args));
    return congress_actions::openCongressPane(app, workspace::PaneKind::profile, std::move(document),
                                              congress_actions::Placement::focusOrAdd);
}

base::Result<void> track(App& app, const ParsedCommand& command) {
    return congress_actions::track(app, command::trim(command.args), command.function == Function::track);
}

base::Result<void> alerts(App& app, const ParsedCommand&) {
    congress::congress_prefs::Congress document;
    document.view = congress::congress_prefs::CongressView::alerts;
    return congress_actions::openCongressPane(app, workspace::PaneKind::alerts, std::move(document),
                                              congress_actions::Placement::focusOrAdd);
}

base::Result<void> refresh(App& app, const ParsedCommand&) {
    return congress_view::startDisclosures(app, {});
}

// Indexed by Function; null where the panel opened first is all the function does, or where the
// function belongs to a feature that acts through its own panes.
constexpr std::array<Handler, command::functionCount> handlers = [] {
    std::array<Handler, command::functionCount> h{};
    const auto set = [&h](Function f, Handler handler) { h[static_cast<std::size_t>(f)] = handler; };
    set(Function::interval, interval);
    set(Function::news, news);
    set(Function::range, range);
    set(Function::watchAdd, watchAdd);
    set(Function::watchRemove, watchRemove);
    set(Function::markets, markets);
    set(Function::layout, layout);
    set(Function::layouts, layouts);
    set(Function::newPanel, newPanel);
    set(Function::split, newPanel);
    set(Function::pop, pop);
    set(Function::link, link);
    set(Function::sidebar, sidebar);
    set(Function::settings, settings);
    set(Function::theme, theme);
    set(Function::title, title);
    set(Function::close, close);
    set(Function::focus, focus);
    set(Function::dock, dock);
    set(Function::resize, resize);
    set(Function::search, search);
    set(Function::timing, timing);
    set(Function::volatility, volatility);
    for (const Function f : {Function::candles, Function::ohlc, Function::line, Function::area})
        set(f, chart_commands::chartType);
    for (const Function f :
         {Function::sma, Function::ema, Function::vwap, Function::bb, Function::rsi, Function::macd})
        set(f, chart_commands::study);
    for (const Function f : {Function::volume, Function::heatmap, Function::vprofile, Function::delta,
                             Function::log, Function::magnet, Function::footprint})
        set(f, chart_commands::flag);
    for (const Function f : {Function::trend, Function::horizontal, Function::vertical, Function::fib})
        set(f, chart_commands::tool);
    set(Function::clear, chart_commands::clear);
    set(Function::compare, chart_commands::compare);
    set(Function::delete_, chart_commands::deleteDrawing);
    set(Function::escape, chart_commands::escape);
    set(Function::fit, chart_commands::fit);
    set(Function::book, book);
    set(Function::tape, tape);
    set(Function::options, options);
    set(Function::congress, congress);
    set(Function::refresh, refresh);
    set(Function::politicians, politicians);
    set(Function::track, track);
    set(Function::untrack, track);
    set(Function::alerts, alerts);
    return h;
}();

} // namespace

std::optional<BoundPanel> panelFirst(const ParsedCommand& command) {
    if (isChartFunction(command.function)) return BoundPanel::chart;
    switch (command.function) {
    case Function::watchlist:
        return BoundPanel::watchlist;
    case Function::markets:
        return BoundPanel::markets;
    case Function::curve:
        return BoundPanel::curve;
    case Function::congress:
        if (command.security || base::ascii::startsWithIgnoringCase(command.args, "refresh"))
            return std::nullopt;
        return BoundPanel::congress;
    case Function::layouts:
    case Function::settings:
        return BoundPanel::settings;
    case Function::help:
        return BoundPanel::help;
    case Function::search:
        return BoundPanel::search;
    case Function::marketHeatmap:
        return BoundPanel::heatmap;
    case Function::radar:
        return BoundPanel::radar;
    case Function::funding:
        return BoundPanel::funding;
    case Function::volatility:
        return BoundPanel::volatility;
    default:
        return std::nullopt;
    }
}

bool selectsSecurity(Function function) {
    switch (function) {
    case Function::news:
    case Function::book:
    case Function::tape:
    case Function::options:
    case Function::congress:
    case Function::politicians:
    case Function::newPanel:
    case Function::split:
        return false;
    default:
        return true;
    }
}

base::Result<void> apply(App& app, const ParsedCommand& command) {
    const Handler handler = handlers[static_cast<std::size_t>(command.function)];
    return handler ? handler(app, command) : base::Result<void>{};
}

// Counted from the first pane when none has the focus.
std::optional<workspace::PaneId> nextPane(const workspace::Workspace& ws, bool backwards) {
    const std::vector<workspace::Pane>& panes = ws.panes();
    const std::size_t n = panes.size();
    if (n == 0) return std::nullopt;
    std::size_t at = 0;
    if (const std::optional<workspace::PaneId> focused = ws.focusedId()) {
        for (std::size_t i = 0; i < n; ++i)
            if (panes[i].id == *focused) at = i;
    }
    return panes[backwards ? (at + n - 1) % n : (at + 1) % n].id;
}

} // namespace app::commands::table
