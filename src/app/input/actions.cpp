#include "app/input/actions.hpp"

#include "app/charts/chart_actions.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/panes/actions.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/text_input.hpp"
#include "app/markets/live_markets.hpp"
#include "app/markets/market_actions.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "app/window/search_pane.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "market/securities.hpp"
#include "settings/help_draw.hpp"
#include "settings/preferences.hpp"
#include "settings/window_draw.hpp"
#include "ui/draw.hpp"
#include "ui/security_actions.hpp"
#include "workspace/sidebar_draw.hpp"

#include <algorithm>
#include <array>

namespace app::actions {
namespace {

using action_range::AppToggle;
using action_range::ChartView;
using action_range::Window;
using base::Error;
using base::fail;
using HelpControl = settings::help_ui::Control;
using action_range::SettingsWindow;
using pane_actions::BoundPanel;
using workspace::sidebar_ui::LayoutButton;

// An activation as routing sees it.
struct Press {
    // As received: a PaneActionId, a global id or a row id.
    ui::ActionId id = 0;
    // The local index after the aliases.
    ui::ActionId local = 0;
    std::optional<ui::PaneId> pane;
};

// How an action ends: the closing steps with or without a redraw, or with the focused pane
// written back and the preferences saved once more before them.
enum class After : std::uint8_t { redraw, quiet, syncFirst };

struct Routed {
    base::Result<void> result;
    After after = After::redraw;
};
using Route = std::optional<Routed> (*)(App&, const Press&);

Routed done(base::Result<void> result = {}, After after = After::redraw) {
    return {std::move(result), after};
}

// The chart view actions the aliases after the first stand for, in order.
constexpr ui::ActionId firstAliasedView = action_range::id(ChartView::firstStudy);

ui::ActionId alias(ui::ActionId local) {
    if (local == studiesAlias) return action_range::id(ChartView::studies);
    if (range::chartViewAliases.contains(local)) return local - (studiesAlias + 1 - firstAliasedView);
    if (range::shortcutRows.contains(local)) return action_range::id(HelpControl::capture);
    return local;
}

// A pane-scoped id for the bound pane, the plain local id without one.
ui::ActionId boundPaneAction(const App& app, ui::ActionId local) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    return bound ? ui::draw::paneAction(*bound, local) : local;
}

// Runs a command text of at most `capacity` − 1 bytes; a longer one is not run.
base::Result<void> runCommand(App& app, std::string_view text, std::size_t capacity) {
    if (text.size() >= capacity) return {};
    return commands::execute(app, text);
}

constexpr std::size_t tradeCommandCapacity = 128;
constexpr std::string_view walletsQuery = "wallets";

// ---- Routes: each handles the ids of its ranges in action_ids.def ---------------------------

base::Result<void> walletsSettings(App& app) {
    if (base::Result<void> shown = pane_actions::openPanel(app, BoundPanel::settings); !shown) return shown;
    workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane) return {};
    return pane->setQuery(walletsQuery);
}

std::optional<Routed> cryptoPanes(App& app, const Press& press) {
    if (range::cryptoView.contains(press.local)) {
        app.commands.cryptoView = static_cast<commands::CryptoView>(press.local - range::cryptoView.first);
        return done();
    }
    base::Result<bool> handled = crypto::crypto::handleAction(app, press.local, app.rpc.agentRequest);
    if (!handled) return done(base::fail(handled.error()));
    if (!*handled) return std::nullopt;
    return done();
}

std::optional<Routed> marketPanes(App& app, const Press& press) {
    std::optional<base::Result<void>> handled =
        panes::market_actions::handle(app, press.id, press.local, press.pane);
    if (!handled) return std::nullopt;
    return done(std::move(*handled));
}

// Row ids (below zero): a security row, else a sidebar target.
std::optional<Routed> rows(App& app, const Press& press) {
    if (!ui::security_actions::isSecurityRowAction(press.id))
        return done(layout_actions::sidebarActivate(app, press.id));
    // A row that is no longer drawn does nothing; rows that open their security do so here, the
    // other live ones are their panes' to handle.
    const std::optional<ui::draw::SecurityRow> row = ui::draw::securityAction(app.ui, press.id);
    if (!row) return done({}, After::quiet);
    if (panes::watchlist_panel::opensSecurity(row->kind))
        return done(panes::watchlist_panel::securityAction(app, *row), After::syncFirst);
    return marketPanes(app, press);
}

std::optional<Routed> passive(App&, const Press&) { return done({}, After::quiet); }

std::optional<Routed> trade(App& app, const Press& press) {
    if (app.panes.bound.panel != BoundPanel::chart) return std::nullopt;
    const market::securities::Symbol* record = app.registry.at(app.view.selected);
    using market::securities::SecurityClass;
    if (!record ||
        (record->securityClass != SecurityClass::equity && record->securityClass != SecurityClass::etf))
        return done();
    const std::string text = std::string{press.local == action_range::id(Trade::buy) ? "BUY " : "SELL "} +
                             std::string{record->key};
    return done(runCommand(app, text, tradeCommandCapacity));
}

std::optional<Routed> settingsSection(App& app, const Press& press) {
    workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane) return done();
    const auto section =
        static_cast<settings::window_ui::Section>(press.local - range::settingsSections.first);
    return done(pane->setQuery(settings::window_ui::info(section).query));
}

base::Result<void> shortcutCapture(App& app) {
    const ui::ActionId target =
        boundPaneAction(app, range::shortcutRows.first + static_cast<ui::ActionId>(app.actions.captureRow));
    const auto control = std::ranges::find(app.ui.controls, target, &ui::FrameControl::action);
    if (control == app.ui.controls.end() || kesto_shortcut_capture(control->surface, target) == 0)
        app.status.set(shortcutControlGone, true);
    return {};
}

std::optional<Routed> sidebarNavigation(App& app, const Press& press) {
    const auto row = static_cast<std::size_t>(press.local - range::sidebarNavigation.first);
    return done(commands::execute(app, workspace::sidebar_ui::catalog[row].command));
}

std::optional<Routed> sidebarLayouts(App& app, const Press& press) {
    if (press.local == action_range::id(LayoutButton::newLayout)) return done(layout_actions::newLayout(app));
    return done(layout_actions::saveSidebarCopy(app));
}

std::optional<Routed> gridPreset(App& app, const Press& press) {
    const auto preset = static_cast<std::size_t>(press.local - range::gridPresets.first);
    return done(layout_actions::applyPreset(app, layout_actions::gridPresets[preset]));
}

// The header's pills and buttons.
std::optional<Routed> chrome(App& app, const Press& press) {
    switch (press.local) {
    case action_range::id(Chrome::frameTiming):
        return done(commands::execute(app, "TIMING"));
    case action_range::id(Chrome::alerts):
        return done(commands::execute(app, "ALRT"));
    case action_range::id(Chrome::disclosureRefresh):
        return done(congress_view::toggleRefresh(app));
    default:
        return done(walletsSettings(app));
    }
}

std::optional<Routed> congressRefresh(App& app, const Press& press) {
    if (app.panes.bound.panel != BoundPanel::congress) return std::nullopt;
    return done(congress_view::runControl(app, press.local));
}

std::optional<Routed> congressPane(App& app, const Press& press) {
    if (app.panes.bound.panel != BoundPanel::congress) return std::nullopt;
    std::optional<base::Result<void>> handled = congress_actions::dispatch(app, press.local);
    if (!handled) return std::nullopt;
    return done(std::move(*handled), After::syncFirst);
}

base::Result<void> layoutTheme(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    return commands::layoutCommand(app, ws && ws->theme() ? "THEME OFF" : "THEME ON");
}

void copyAgentPrompt(App& app) {
    const bool copied = kesto_copy_agent_prompt() != 0;
    app.status.set(copied ? promptCopied : promptNotCopied, !copied);
}

// The settings window and its layout browser.
std::optional<Routed> settingsControls(App& app, const Press& press) {
    switch (press.local) {
    case action_range::id(SettingsWindow::walletsForm):
        app.actions.walletsForm = !app.actions.walletsForm;
        return done();
    case action_range::id(HelpControl::capture):
        return done(shortcutCapture(app));
    case action_range::id(SettingsWindow::layoutTheme):
        return done(layoutTheme(app));
    case action_range::id(SettingsWindow::copyAgentPrompt):
        copyAgentPrompt(app);
        return done();
    default:
        break;
    }
    std::optional<base::Result<void>> done = preferences_window::action(app, press.local);
    if (!done) return std::nullopt;
    return Routed{*std::move(done), After::redraw};
}

std::optional<Routed> searchRow(App& app, const Press& press) {
    std::optional<base::Result<void>> done = search_pane::action(app, press.local);
    if (!done) return std::nullopt;
    return Routed{*std::move(done), After::syncFirst};
}

std::optional<Routed> rangePreset(App& app, const Press& press) {
    const auto preset = static_cast<std::size_t>(press.local - range::rangePresets.first);
    app.view.range = static_cast<std::uint8_t>(preset);
    app.view.interval = market::market_types::rangePresets[preset].defaultTimeframe;
    return done(chart_pane::requestSelected(app), After::syncFirst);
}

std::optional<Routed> interval(App& app, const Press& press) {
    app.view.interval = static_cast<settings::Timeframe>(press.local - range::intervals.first);
    return done(chart_pane::requestSelected(app), After::syncFirst);
}

std::optional<Routed> openPanel(App& app, const Press& press) {
    const auto panel = static_cast<BoundPanel>(press.local - range::openPanel.first);
    return done(pane_actions::openPanel(app, panel), After::syncFirst);
}

std::optional<Routed> chartView(App& app, const Press& press) {
    if (press.local == action_range::id(ChartView::refresh))
        return done(commands::refreshCurrent(app), After::syncFirst);
    if (std::optional<base::Result<void>> result = chart_actions::viewAction(app, press.local))
        return done(std::move(*result), After::syncFirst);
    return std::nullopt;
}

std::optional<Routed> chartMenu(App& app, const Press& press) {
    if (std::optional<base::Result<void>> result = chart_actions::menuItem(app, press.local))
        return done(std::move(*result));
    return std::nullopt;
}

// The news and yield-curve bodies' controls.
std::optional<Routed> monitorPanel(App& app, const Press& press) {
    std::optional<base::Result<void>> result = monitor_panes::action(app, press.local);
    if (!result) return std::nullopt;
    return done(std::move(*result), After::syncFirst);
}

std::optional<Routed> liveMarkets(App& app, const Press& press) {
    std::optional<base::Result<void>> result = panes::live_markets::action(app, press.local);
    if (!result) return std::nullopt;
    kesto_redraw();
    return done(std::move(*result), After::syncFirst);
}

void clearSidebarTransients(App& app) {
    app.layouts.sidebarRename.clear();
    if (app.ui.hover.surface == ui::surface::sidebar) app.ui.hover = {};
    kesto_relayout();
}

std::optional<Routed> appToggle(App& app, const Press& press) {
    switch (press.local) {
    case action_range::id(AppToggle::darkTheme):
        commands::setTheme(app, settings::ThemeMode::dark);
        break;
    case action_range::id(AppToggle::lightTheme):
        commands::setTheme(app, settings::ThemeMode::light);
        break;
    case action_range::id(AppToggle::toggleSidebar):
        app.view.sidebarVisible = !app.view.sidebarVisible;
        clearSidebarTransients(app);
        break;
    case action_range::id(AppToggle::swapSidebar):
        app.view.sidebarRight = !app.view.sidebarRight;
        clearSidebarTransients(app);
        break;
    case action_range::id(AppToggle::toggleWatchlist):
        return done(pane_actions::toggleWatchlist(app), After::syncFirst);
    default:
        return std::nullopt;
    }
    return done({}, After::syncFirst);
}

base::Result<void> closeFocused(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    const std::optional<ui::PaneId> focused = ws ? ws->focusedId() : std::nullopt;
    if (!focused) return {};
    return pane_actions::closePane(app, *focused);
}

std::optional<Routed> window(App& app, const Press& press) {
    switch (press.local) {
    case action_range::id(Window::themeSync):
        commands::syncTheme(app);
        return done({}, After::syncFirst);
    case action_range::id(Window::tab):
        return done({}, After::syncFirst);
    case action_range::id(Window::closePane):
        return done(closeFocused(app), After::syncFirst);
    case action_range::id(Window::palette):
        kesto_show_palette();
        return done({}, After::syncFirst);
    case action_range::id(Window::popOut):
        return done(popouts::popFocused(app), After::syncFirst);
    case action_range::id(Window::dockPane):
        return done(popouts::dockFocused(app), After::syncFirst);
    case action_range::id(Window::addPanel): {
        const std::string symbol{app.registry.record(app.view.selected).key};
        base::Result<ui::PaneId> added =
            pane_actions::addDockedPane(app, workspace::PaneKind::chart, symbol, workspace::DockZone::center);
        return done(added ? base::Result<void>{} : base::fail(added.error()), After::syncFirst);
    }
    default:
        return std::nullopt;
    }
}

struct RouteEntry {
    Range range;
    Route route = nullptr;
};

constexpr std::array routes = {
#define QIV_ACTION_RANGE(name, first, last, handler) RouteEntry{range::name, handler},
#include "boundary/action_ids.def"
#undef QIV_ACTION_RANGE
};
static_assert(routes.size() == range::all.size());

// The route of a press: rows by their id, the rest by the one range their local index is in.
Route routeOf(const Press& press) {
    if (press.id < 0) return rows;
    const auto entry = std::ranges::find_if(
        routes, [&](const RouteEntry& entry) { return entry.range.contains(press.local); });
    return entry == routes.end() ? nullptr : entry->route;
}

// Focuses the pane an id belongs to; false when it is gone (or the settings window is closed).
bool focusOwner(App& app, ui::PaneId pane) {
    if (pane == workspace::settingsPaneId) {
        if (!app.settingsWindow.open) return false;
        pane_actions::syncFocused(app);
        app.settingsWindow.focused = true;
        pane_actions::bindFocused(app);
        return true;
    }
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return false;
    pane_actions::syncFocused(app);
    if (!ws->focus(pane)) return false;
    app.settingsWindow.focused = false;
    pane_actions::bindFocused(app);
    return true;
}

void close(App& app, After after) {
    if (after == After::syncFirst) {
        pane_actions::syncFocused(app);
        persistence::savePreferences(app);
    }
    if (after != After::quiet) kesto_redraw();
    pane_actions::syncFocused(app);
    persistence::savePreferences(app);
    popouts::reconcilePopouts(app);
    history_requests::pumpHistory(app);
}

} // namespace

void dispatch(App& app, ui::ActionId action) {
    app.ui.scrollbars.endDrag();
    const ui::ActionId received = ui::localIndex(action);
    if (received == rangeButton) return;

    text_input::commitInputs(app);
    pane_actions::syncFocused(app);
    if (received != action_range::id(HelpControl::capture) && !range::shortcutRows.contains(received))
        kesto_shortcut_capture(0, 0);
    if (range::shortcutRows.contains(received))
        app.actions.captureRow = static_cast<std::size_t>(received - range::shortcutRows.first);

    const Press press{action, alias(received), ui::draw::actionPane(app.ui, action)};
    if (press.pane && !focusOwner(app, *press.pane)) {
        app.status.set(stalePaneControl, true);
        return;
    }
    if (std::ranges::find(endsEditing, press.local) != endsEditing.end()) kesto_end_input_editing();
    app.status.clear();
    // The crypto venue follows the pane that was pressed; closing a pane is no reason to change it.
    if (press.pane && press.local != action_range::id(Window::closePane)) {
        if (const base::Result<void> activated = pane_actions::activateFocusedCrypto(app); !activated) {
            app.status.show(activated.error());
            close(app, After::quiet);
            return;
        }
    }

    if (const Route route = routeOf(press)) {
        if (std::optional<Routed> routed = route(app, press)) {
            if (!routed->result) app.status.show(routed->result.error());
            close(app, routed->after);
            return;
        }
    }
    app.status.set(unknownAction, true);
    close(app, After::redraw);
}

base::Result<void> shortcutRecorded(App& app, ui::ActionId action, std::string_view chord) {
    if (chord.size() > maxChordBytes) return {};
    const base::Result<void> result = [&]() -> base::Result<void> {
        const ui::ActionId local = ui::localIndex(action);
        if (!range::shortcutRows.contains(local) || !base::utf8::valid(chord) ||
            chord.find('\0') != std::string_view::npos)
            return fail(Error::InvalidShortcutCapture);
        const std::optional<ui::PaneId> owner = ui::draw::actionPane(app.ui, action);
        const workspace::Pane* focused = pane_actions::focusedPane(app);
        const workspace::Pane* pane = owner ? pane_actions::paneForId(app, *owner) : nullptr;
        const bool editor =
            pane && (pane->kind == workspace::PaneKind::help ||
                     (pane->kind == workspace::PaneKind::settings && pane->query == "hotkeys"));
        if (!editor || !focused || focused->id != pane->id) return fail(Error::StaleShortcutCapture);

        settings::Prefs prefs = app.prefs;
        const settings::Chord parsed = TRY(settings::Chord::parse(chord));
        TRY(prefs.bind(static_cast<settings::Action>(local - range::shortcutRows.first), parsed));
        TRY(prefs.validate());
        app.prefs = prefs;
        if (base::Result<void> applied = persistence::applyUserPreferences(app); !applied)
            app.status.show(applied.error());
        persistence::savePreferences(app);
        return {};
    }();
    if (!result) app.status.show(result.error());
    kesto_redraw();
    return result;
}

} // namespace app::actions
