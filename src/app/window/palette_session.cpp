#include "app/window/palette_session.hpp"

#include "base/ascii.hpp"

#include "app/commands/commands.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/text_input.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/preferences_window.hpp"
#include "boundary/kesto.h"
#include "command/command.hpp"
#include "command/palette_unicode.hpp"
#include "settings/preferences.hpp"
#include "settings/shortcut_catalogue.hpp"
#include "workspace/layout_store.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

namespace app::palette_session {
namespace {

using base::Error;
using command::palette::ActionTarget;
using command::palette::Item;
using command::palette::Kind;
using command::palette::LayoutTarget;
using command::palette::RunTarget;
using command::palette::Section;
using command::palette::SecurityTarget;
using command::palette::SettingsTarget;
using command::palette::Target;
using command::palette::ThemeMode;
using command::palette::ThemeTarget;
using settings::Action;

struct CommandRow {
    std::string_view command;
    std::string_view detail;
    std::string_view keywords;
    std::optional<Action> hotkey;
};

// The palette's command items, in the palette's order.
constexpr std::array<CommandRow, 71> commandRows{{
    {"THEME COMPACT", "Compact density", "appearance spacing", {}},
    {"THEME COMFORTABLE", "Comfortable density", "appearance spacing", {}},
    {"PORT", "", "portfolio prtu wallets holdings value", Action::Portfolio},
    {"ACCT", "", "accounts balances wallets", {}},
    {"POS", "", "positions holdings wallets", Action::Positions},
    {"ORD", "", "orders blotter wallets", Action::Orders},
    {"ACTV", "", "activity trades funding fills wallets", {}},
    {"TRADE", "", "order ticket buy sell emsx", {}},
    {"PORT REFRESH", "", "wallets sync reload", {}},
    {"PORT CONNECT", "", "wallet agent authorize", {}},
    {"OMON", "", "options chain calls puts greeks", Action::NewOptions},
    {"CONG", "Congressional trades feed", "congress disclosures", Action::Congress},
    {"POL", "Politicians", "congress members profile", Action::Politicians},
    {"ALRT", "", "alerts tracked filings", Action::Alerts},
    {"REFRESH", "", "congress disclosures sync", Action::Refresh},
    {"WL", "", "watchlist monitor", Action::Watchlist},
    {"N", "", "news headlines", {}},
    {"OB", "", "order book depth dom", {}},
    {"WEI", "", "crypto perpetual contracts markets", {}},
    {"GC", "", "yield curve treasury rates", {}},
    {"SECF", "Security search", "search find", {}},
    {"LAYOUTS", "", "saved layouts workspaces", {}},
    {"LAYOUT NEW", "Start a new saved layout", "workspace", {}},
    {"SPLIT", "", "split right pane", Action::SplitRight},
    {"SPLIT DOWN", "", "split below pane", Action::SplitDown},
    {"POP", "", "pop out window undock", Action::PopOut},
    {"CLOSE", "", "close pane", Action::ClosePane},
    {"LINK OFF", "", "unlink colour group", {}},
    {"THEME NEXT", "Cycle to the next theme", "appearance", Action::NextTheme},
    {"THEME LIGHT", "Use the light theme", "appearance", {}},
    {"THEME DARK", "Use the dark theme", "appearance", {}},
    {"SIDEBAR LEFT", "Sidebar on the left", "dock side", {}},
    {"SIDEBAR RIGHT", "Sidebar on the right", "dock side", {}},
    {"PREFS", "", "settings preferences config", Action::Settings},
    {"HELP", "", "help functions reference", Action::Help},
    {"CANDLE", "", "chart type candlesticks", {}},
    {"BAR", "", "chart type ohlc", {}},
    {"LINE", "", "chart type", {}},
    {"AREA", "", "chart type mountain", {}},
    {"LOG", "", "log scale chart", Action::LogScale},
    {"RSI", "", "indicator oscillator", {}},
    {"MACD", "", "indicator oscillator", {}},
    {"BB", "", "bollinger bands indicator", {}},
    {"SMA 50", "", "moving average indicator", {}},
    {"SMA 200", "", "moving average indicator", {}},
    {"EMA 20", "", "moving average indicator", {}},
    {"VWAP", "", "indicator volume weighted", {}},
    {"CLEAR", "", "indicators remove", {}},
    {"CMP", "", "compare comparison remove", {}},
    {"TL", "", "trendline draw", Action::DrawTrendline},
    {"HL", "", "horizontal line draw", Action::DrawHorizontal},
    {"VL", "", "vertical line draw", Action::DrawVertical},
    {"FIB", "", "fibonacci retracement draw", Action::DrawFib},
    {"MAGNET", "", "snap ohlc drawings", Action::Magnet},
    {"CLEAR DRAW", "", "drawings remove", {}},
    {"1", "", "interval timeframe minute", {}},
    {"5", "", "interval timeframe minutes", {}},
    {"15", "", "interval timeframe minutes", {}},
    {"1H", "", "interval timeframe hour", {}},
    {"4H", "", "interval timeframe hours", {}},
    {"1D", "", "interval timeframe daily", {}},
    {"1W", "", "interval timeframe weekly", {}},
    {"1M", "", "interval timeframe monthly", {}},
    {"RANGE 5D", "", "quick range history", {}},
    {"RANGE 1M", "", "quick range history month", {}},
    {"RANGE 3M", "", "quick range history months", {}},
    {"RANGE 6M", "", "quick range history months", {}},
    {"YTD", "", "quick range year to date", {}},
    {"RANGE 1Y", "", "quick range history year", {}},
    {"RANGE 5Y", "", "quick range history years", {}},
    {"RANGE ALL", "", "quick range full history", {}},
}};

struct FixedItem {
    std::string_view title;
    std::string_view subtitle;
    std::string_view keywords;
    Target target;
    Kind kind;
    std::optional<Action> hotkey;
};

const std::array<FixedItem, 6>& fixedItems() {
    static const std::array<FixedItem, 6> items{{
        {"New Portfolio pane", "NEW PORT", "panel pane crypto", RunTarget{"NEW PORT"}, Kind::panel, {}},
        {"Open Crypto Wallets",
         "WALLETS · wallet and trading-agent settings",
         "wallet agent crypto connect",
         SettingsTarget{Section::wallets},
         Kind::action,
         {}},
        {"Buy security", "Trading · order ticket", "trade order ticket close exit purchase long",
         ActionTarget{static_cast<std::uint8_t>(Action::Buy)}, Kind::action, Action::Buy},
        {"Sell security", "Trading · order ticket", "trade order ticket close exit purchase long",
         ActionTarget{static_cast<std::uint8_t>(Action::Sell)}, Kind::action, Action::Sell},
        {"Switch to Testnet",
         "MODE TESTNET · virtual crypto collateral",
         "testnet crypto practice environment",
         RunTarget{"MODE TESTNET"},
         Kind::action,
         {}},
        {"Switch to live accounts",
         "MODE LIVE · real markets, trading locked",
         "live crypto real collateral environment",
         RunTarget{"MODE LIVE"},
         Kind::action,
         {}},
    }};
    return items;
}

struct ShortcutItem {
    Action action;
    std::string_view keywords;
};
constexpr std::array<ShortcutItem, 8> shortcutItems{{
    {Action::ToggleSidebar, "show hide sidebar"},
    {Action::SwapSidebarSide, "swap flip sidebar side left right"},
    {Action::NextPane, "focus cycle"},
    {Action::PrevPane, "focus cycle"},
    {Action::NewTab, "chart tab"},
    {Action::SaveLayout, "layout workspace"},
    {Action::ResetView, "chart zoom fit"},
    {Action::FrameTiming, "fps performance perf"},
}};

constexpr std::array<Action, 9> layoutHotkeys = {Action::Layout1, Action::Layout2, Action::Layout3,
                                                 Action::Layout4, Action::Layout5, Action::Layout6,
                                                 Action::Layout7, Action::Layout8, Action::Layout9};

std::optional<std::uint8_t> number(std::optional<Action> action) {
    if (!action) return std::nullopt;
    return static_cast<std::uint8_t>(*action);
}

const settings::ShortcutRow& catalogueRow(std::uint8_t action) { return settings::shortcutCatalogue[action]; }

const command::palette::RecentsVocabulary& vocabulary() {
    static const std::array<std::string_view, settings::actionCount> tags = [] {
        std::array<std::string_view, settings::actionCount> names{};
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = settings::actionName(static_cast<Action>(i));
        return names;
    }();
    static const command::palette::RecentsVocabulary words{
        tags,
        [](std::string_view name) { return static_cast<bool>(workspace::layout_store::validateName(name)); }};
    return words;
}

using base::ascii::equalsIgnoringCase;

void loadRecents(App& app) {
    State& state = app.palette;
    if (state.recentsLoaded || !app.session.running) return;
    state.recentsLoaded = true;
    const std::string key{recentsKey};
    const std::size_t length = kesto_pref_read(key.c_str(), nullptr, 0);
    if (length == 0 || length > command::palette::maxRecentsDocumentBytes) return;
    std::string text(length + 1, '\0');
    if (kesto_pref_read(key.c_str(), text.data(), text.size()) != length) return;
    text.resize(length);
    state.recents = command::palette::readRecents(text, vocabulary(), app.registry);
}

void appendTicker(const App& app, std::vector<Item>& items, std::size_t index, std::string_view keywords) {
    if (std::optional<Item> item = command::palette::tickerItem(app.registry, index, keywords))
        items.push_back(*std::move(item));
}

// The item the typed text itself gives, when it is a command or a security.
void appendTyped(const App& app, std::vector<Item>& items, const std::string& query) {
    const base::Result<command::Function> function = command::resolveFunction(app.registry, query);
    if (!function) {
        const base::Result<market::securities::OwnedSymbol> resolved =
            market::securities::resolve(app.registry, query);
        if (!resolved || resolved->ownsTexts()) return;
        if (const std::optional<std::size_t> index = app.registry.find(resolved->symbol().key))
            appendTicker(app, items, *index, resolved->symbol().name);
        return;
    }
    const std::string hint = command::hint({app.registry, commands::studyLabel}, query);
    if (hint == command::hintUnrecognised) return;
    Target target = RunTarget{query};
    if (*function == command::Function::settings) {
        if (const base::Result<command::ParsedCommand> parsed = command::parse(app.registry, query)) {
            for (std::size_t s = 0; s < command::palette::sectionCount; ++s) {
                const command::palette::SectionText& text = command::palette::text(static_cast<Section>(s));
                if (!parsed->args.empty() && (equalsIgnoringCase(parsed->args, text.label) ||
                                              equalsIgnoringCase(parsed->args, text.query)))
                    target = SettingsTarget{static_cast<Section>(s)};
            }
        }
    }
    items.push_back({.title = query,
                     .subtitle = hint,
                     .keywords = {},
                     .target = std::move(target),
                     .kind = Kind::command,
                     .hotkey = std::nullopt});
}

base::Result<std::vector<Item>> buildItems(App& app, const std::string& query) {
    const command::HintContext hints{app.registry, commands::studyLabel};
    std::vector<Item> items;
    items.reserve(160);
    for (const CommandRow& row : commandRows)
        items.push_back(
            {.title = std::string{row.command},
             .subtitle = row.detail.empty() ? command::hint(hints, row.command) : std::string{row.detail},
             .keywords = std::string{row.keywords},
             .target = RunTarget{std::string{row.command}},
             .kind = Kind::command,
             .hotkey = number(row.hotkey)});
    for (const settings::ShortcutRow& row : settings::shortcutCatalogue) {
        if (row.group != settings::group::newPanels) continue;
        items.push_back({.title = std::string{row.label},
                         .subtitle = std::string{row.command},
                         .keywords = "panel pane add open",
                         .target = RunTarget{std::string{row.command}},
                         .kind = Kind::panel,
                         .hotkey = number(row.action)});
    }
    for (const FixedItem& fixed : fixedItems())
        items.push_back({.title = std::string{fixed.title},
                         .subtitle = std::string{fixed.subtitle},
                         .keywords = std::string{fixed.keywords},
                         .target = fixed.target,
                         .kind = fixed.kind,
                         .hotkey = number(fixed.hotkey)});
    for (const ShortcutItem& shortcut : shortcutItems) {
        const settings::ShortcutRow& row = settings::shortcutCatalogue[settings::index(shortcut.action)];
        items.push_back({.title = std::string{row.label},
                         .subtitle = std::string{row.group},
                         .keywords = std::string{shortcut.keywords},
                         .target = ActionTarget{static_cast<std::uint8_t>(shortcut.action)},
                         .kind = Kind::action,
                         .hotkey = number(shortcut.action)});
    }
    for (std::string_view preset : layout_actions::gridPresets) {
        const std::string command = "LAYOUT " + std::string{preset};
        items.push_back({.title = "Grid preset " + std::string{preset},
                         .subtitle = command,
                         .keywords = "grid arrange panes",
                         .target = RunTarget{command},
                         .kind = Kind::layout,
                         .hotkey = std::nullopt});
    }
    for (std::size_t s = 0; s < command::palette::sectionCount; ++s) {
        const command::palette::SectionText& text = command::palette::text(static_cast<Section>(s));
        items.push_back({.title = "Settings › " + std::string{text.label},
                         .subtitle = std::string{text.description},
                         .keywords = "settings preferences",
                         .target = SettingsTarget{static_cast<Section>(s)},
                         .kind = Kind::settings,
                         .hotkey = std::nullopt});
    }
    if (app.layouts.store) {
        const std::vector<workspace::layout_store::Entry> stored = TRY(app.layouts.store->list());
        const workspace::Workspace* ws = pane_actions::current(app);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const std::string& name = stored[i].name;
            const bool current = ws && equalsIgnoringCase(ws->name(), name);
            items.push_back({.title = name,
                             .subtitle = current ? "Saved layout · current" : "Saved layout",
                             .keywords = "layout workspace switch",
                             .target = LayoutTarget{name},
                             .kind = Kind::layout,
                             .hotkey = i < layoutHotkeys.size() ? number(layoutHotkeys[i]) : std::nullopt});
        }
    }
    const ThemeMode mode =
        app.prefs.appearance.mode == settings::ThemeMode::dark ? ThemeMode::dark : ThemeMode::light;
    for (const ThemeMode theme : {ThemeMode::dark, ThemeMode::light})
        items.push_back({.title = theme == ThemeMode::dark ? "Dark" : "Light",
                         .subtitle = theme == mode ? "Appearance · current" : "Appearance",
                         .keywords = "theme appearance colours",
                         .target = ThemeTarget{theme},
                         .kind = Kind::theme,
                         .hotkey = std::nullopt});
    for (const std::uint64_t index : app.watchlist.items()) appendTicker(app, items, index, "watchlist");
    if (!query.empty()) {
        if (const auto found = market::securities::search(app.registry, query, searchedTickers))
            for (const std::size_t index : *found)
                appendTicker(app, items, index, app.registry.record(index).name);
        appendTyped(app, items, query);
    }
    return items;
}

bool sameTarget(const Item& a, const Item& b) { return a.target == b.target; }

// The recents as they stand now: the built item in place of each one that is still offered; a
// layout or theme that is no longer offered is dropped.
std::vector<Item> resolveRecents(const State& state, const std::vector<Item>& built) {
    std::vector<Item> resolved;
    for (const Item& recent : state.recents.items()) {
        const auto same =
            std::ranges::find_if(built, [&](const Item& item) { return sameTarget(item, recent); });
        if (same != built.end()) {
            resolved.push_back(*same);
        } else if (!std::holds_alternative<LayoutTarget>(recent.target) &&
                   !std::holds_alternative<ThemeTarget>(recent.target)) {
            resolved.push_back(recent);
        }
    }
    return resolved;
}

// The words of the query, split at white space.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0, at = 0;
    const auto flush = [&](std::size_t end) {
        if (end > start) out.push_back(text.substr(start, end - start));
    };
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::optional<std::u32string> point = command::palette_unicode::decode(text.substr(at, length));
        if (point && point->size() == 1 && command::palette_unicode::isWhiteSpace((*point)[0])) {
            flush(at);
            start = at + length;
        }
        at += length;
    }
    flush(text.size());
    return out;
}

std::optional<std::int64_t> fieldScore(std::string_view word, std::string_view field) {
    const base::Result<command::palette::Match> match = command::palette::fuzzy(word, field);
    if (!match || !match->matched) return std::nullopt;
    return match->score;
}

// A candidate's score for the words, or none when a word matches none of its fields.
std::optional<std::int64_t> score(const Item& item, std::string_view trimmed,
                                  std::span<const std::string_view> ws) {
    std::int64_t sum = 0;
    for (const std::string_view word : ws) {
        std::optional<std::int64_t> best;
        const auto take = [&best](std::optional<std::int64_t> value, std::int64_t weight) {
            if (value) best = std::max(best.value_or(*value * weight), *value * weight);
        };
        take(fieldScore(word, item.title), 3);
        take(fieldScore(word, item.subtitle), 2);
        take(fieldScore(word, item.keywords), 1);
        if (!best) return std::nullopt;
        sum += *best;
    }
    if (ws.size() > 1)
        if (const std::optional<std::int64_t> whole = fieldScore(trimmed, item.title))
            sum = std::max(sum, 3 * *whole) + 20;
    return sum;
}

std::vector<Item> rank(std::vector<Item> built, const std::vector<Item>& recents, std::string_view trimmed) {
    const auto inList = [](const std::vector<Item>& list, const Item& item) {
        return std::ranges::any_of(list, [&](const Item& other) { return sameTarget(other, item); });
    };
    std::vector<Item> rows;
    if (trimmed.empty()) {
        rows = recents;
        for (Item& item : built)
            if (!inList(recents, item)) rows.push_back(std::move(item));
        return rows;
    }
    std::vector<Item> candidates = std::move(built);
    const std::size_t builtCount = candidates.size();
    for (const Item& recent : recents) {
        const std::span<const Item> builtPart{candidates.data(), builtCount};
        if (std::ranges::none_of(builtPart, [&](const Item& item) { return sameTarget(item, recent); }))
            candidates.push_back(recent);
    }
    const std::vector<std::string_view> split = words(trimmed);
    std::vector<std::pair<std::int64_t, std::size_t>> scored;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::optional<std::int64_t> value = score(candidates[i], trimmed, split);
        if (!value) continue;
        for (std::size_t r = 0; r < recents.size(); ++r)
            if (sameTarget(candidates[i], recents[r])) *value += 40 - 3 * static_cast<std::int64_t>(r);
        scored.emplace_back(*value, i);
    }
    std::ranges::stable_sort(scored, std::ranges::greater{}, &std::pair<std::int64_t, std::size_t>::first);
    for (const auto& [value, index] : scored) {
        if (rows.size() == maxRows) break;
        if (inList(rows, candidates[index])) continue;
        rows.push_back(std::move(candidates[index]));
    }
    return rows;
}

std::optional<std::string> hotkeyText(const App& app, const Item& item) {
    if (!item.hotkey || *item.hotkey >= settings::actionCount) return std::nullopt;
    const settings::Binding& binding = app.prefs.binding(static_cast<Action>(*item.hotkey));
    if (!binding.bound) return std::nullopt;
    base::Result<std::string> text = binding.chord.format();
    return text ? *std::move(text) : std::string{};
}

std::string writeRows(const App& app, const std::vector<Item>& items, std::uint64_t firstId, bool empty) {
    std::vector<std::string> commandsText, hotkeys;
    std::vector<std::optional<std::size_t>> hotkeyIndex;
    commandsText.reserve(items.size());
    hotkeys.reserve(items.size());
    for (const Item& item : items) {
        commandsText.push_back(paletteTargetCommand(app, item.target));
        std::optional<std::string> hotkey = hotkeyText(app, item);
        hotkeyIndex.push_back(hotkey ? std::optional{hotkeys.size()} : std::nullopt);
        if (hotkey) hotkeys.push_back(*std::move(hotkey));
    }
    std::vector<command::palette::Row> rows;
    rows.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const bool recent = empty && std::ranges::any_of(app.palette.recents.items(),
                                                         [&](const Item& r) { return sameTarget(r, item); });
        rows.push_back({.label = item.title,
                        .detail = item.subtitle,
                        .command = commandsText[i],
                        .kind = item.kind,
                        .hotkey = hotkeyIndex[i] ? std::optional<std::string_view>{hotkeys[*hotkeyIndex[i]]}
                                                 : std::nullopt,
                        .targetId = firstId + i,
                        .recent = recent});
    }
    return command::palette::writeRows(rows);
}

std::optional<ui::PaneId> focusedWorkspacePane(const App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    return ws ? ws->focusedId() : std::nullopt;
}

void stale(App& app) {
    app.status.show(Error::StalePaletteTarget);
    kesto_redraw();
}

base::Result<void> runSettings(App& app, Section section) {
    TRY(preferences_window::show(app));
    workspace::Pane* pane =
        app.settingsWindow.focused ? &app.panes.settingsPane : pane_actions::focusedPane(app);
    if (pane) TRY(pane->setQuery(command::palette::query(section)));
    app.panes.bound.listOffset = 0;
    pane_actions::syncFocused(app);
    persistence::savePreferences(app);
    return {};
}

base::Result<void> run(App& app, const Target& target) {
    if (const auto* command = std::get_if<RunTarget>(&target))
        return commands::execute(app, command->command);
    if (const auto* action = std::get_if<ActionTarget>(&target)) {
        if (action->action >= settings::actionCount) return base::fail(Error::StalePaletteTarget);
        return commands::execute(app, catalogueRow(action->action).command);
    }
    if (const auto* settingsTarget = std::get_if<SettingsTarget>(&target))
        return runSettings(app, settingsTarget->section);
    if (const auto* layout = std::get_if<LayoutTarget>(&target)) {
        TRY(layout_actions::loadStoredLayout(app, layout->name));
        persistence::savePreferences(app);
        return {};
    }
    if (const auto* theme = std::get_if<ThemeTarget>(&target)) {
        commands::setTheme(app, theme->mode == ThemeMode::dark ? settings::ThemeMode::dark
                                                               : settings::ThemeMode::light);
        persistence::savePreferences(app);
        return {};
    }
    const auto& security = std::get<SecurityTarget>(target);
    if (security.index >= app.registry.count()) return base::fail(Error::StalePaletteTarget);
    // The security's own command text, so that a key that is also a function word opens it.
    return commands::execute(app, command::securityCommand(app.registry, security.index));
}

} // namespace

const char* paletteItems(App& app, std::string_view query) try {
    if (query.size() > maxQueryBytes) return nullptr;
    const base::Result<std::string> normalised = command::normalize(query);
    if (!normalised) return nullptr;
    loadRecents(app);

    base::Result<std::vector<Item>> built = buildItems(app, *normalised);
    if (!built) return nullptr;
    const std::vector<Item> recents = resolveRecents(app.palette, *built);
    const std::string_view trimmed = command::palette_unicode::trim(*normalised);
    std::vector<Item> items = rank(*std::move(built), recents, trimmed);

    State& state = app.palette;
    const std::uint64_t firstId = state.nextId;
    std::string rows = writeRows(app, items, firstId, trimmed.empty());

    clearPaletteSession(app);
    state.nextId += items.size();
    state.rows = std::move(rows);
    state.rowsPresent = true;
    state.items = std::move(items);
    state.firstId = firstId;
    state.generation = app.workspaceGeneration.value();
    state.focused = focusedWorkspacePane(app);
    state.valid = true;
    return state.rows.c_str();
} catch (const std::bad_alloc&) {
    return nullptr;
}

std::uint64_t paletteSize(const App& app) { return app.palette.rowsPresent ? app.palette.rows.size() : 0; }

void paletteExecute(App& app, std::uint64_t targetId) {
    State& state = app.palette;
    if (!state.valid || state.generation != app.workspaceGeneration.value() ||
        state.focused != focusedWorkspacePane(app) || targetId < state.firstId ||
        targetId - state.firstId >= state.items.size()) {
        stale(app);
        return;
    }
    // Moved rather than copied: taking the chosen row out cannot fail, and the session ends here.
    const Item chosen = std::move(state.items[targetId - state.firstId]);
    clearPaletteSession(app);

    text_input::commitInputs(app);
    pane_actions::syncFocused(app);

    if (state.recents.record(chosen) && app.session.running) {
        const std::string document =
            command::palette::writeRecents(state.recents, vocabulary(), app.registry);
        kesto_pref_write(std::string{recentsKey}.c_str(), document.c_str());
    }
    if (const base::Result<void> ran = run(app, chosen.target); !ran) app.status.show(ran.error());
    kesto_redraw();
}

std::string paletteTargetCommand(const App& app, const Target& target) {
    if (const auto* command = std::get_if<RunTarget>(&target)) return command->command;
    if (const auto* action = std::get_if<ActionTarget>(&target))
        return action->action < settings::actionCount ? std::string{catalogueRow(action->action).command}
                                                      : std::string{};
    if (const auto* section = std::get_if<SettingsTarget>(&target))
        return "SETTINGS " + std::string{command::palette::text(section->section).label};
    if (const auto* layout = std::get_if<LayoutTarget>(&target)) return "LAYOUT LOAD " + layout->name;
    if (const auto* theme = std::get_if<ThemeTarget>(&target))
        return theme->mode == ThemeMode::dark ? "THEME DARK" : "THEME LIGHT";
    const auto& security = std::get<SecurityTarget>(target);
    return security.index < app.registry.count() ? command::securityCommand(app.registry, security.index)
                                                 : std::string{};
}

void clearPaletteSession(App& app) {
    State& state = app.palette;
    state.items.clear();
    state.items.shrink_to_fit();
    state.valid = false;
}

} // namespace app::palette_session
