#include "app/docking/pane_actions.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/crypto/crypto.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/disclosures/panes.hpp"
#include "app/docking/pane_preferences.hpp"
#include "app/shell/app.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "boundary/kesto.h"
#include "market/securities.hpp"
#include "ui/draw.hpp"

#include <algorithm>
#include <array>

namespace app::pane_actions {
namespace {

using base::Error;
using base::fail;
using workspace::Pane;

constexpr std::array<std::pair<PaneKind, BoundPanel>, workspace::paneKindCount> panelsByKind = {{
    {PaneKind::chart, BoundPanel::chart},
    {PaneKind::markets, BoundPanel::markets},
    {PaneKind::congress, BoundPanel::congress},
    {PaneKind::ticker, BoundPanel::congress},
    {PaneKind::profile, BoundPanel::congress},
    {PaneKind::politicians, BoundPanel::congress},
    {PaneKind::alerts, BoundPanel::congress},
    {PaneKind::watchlist, BoundPanel::watchlist},
    {PaneKind::help, BoundPanel::help},
    {PaneKind::curve, BoundPanel::curve},
    {PaneKind::search, BoundPanel::search},
    {PaneKind::news, BoundPanel::news},
    {PaneKind::book, BoundPanel::book},
    {PaneKind::settings, BoundPanel::settings},
    {PaneKind::options, BoundPanel::options},
    {PaneKind::portfolio, BoundPanel::portfolio},
    {PaneKind::tape, BoundPanel::tape},
    {PaneKind::heatmap, BoundPanel::heatmap},
    {PaneKind::radar, BoundPanel::radar},
    {PaneKind::funding, BoundPanel::funding},
    {PaneKind::volatility, BoundPanel::volatility},
}};

// The registry index of the pane's symbol, when it has one the registry knows.
std::optional<std::size_t> securityOf(const App& app, const Pane& pane) {
    if (pane.symbol.empty()) return std::nullopt;
    return app.registry.find(pane.symbol);
}

} // namespace

BoundPanel panelOf(PaneKind kind) {
    for (const auto& [k, panel] : panelsByKind)
        if (k == kind) return panel;
    return BoundPanel::markets;
}

std::optional<PaneKind> kindOf(BoundPanel panel) {
    if (panel == BoundPanel::settings) return std::nullopt;
    if (panel == BoundPanel::congress) return PaneKind::congress;
    for (const auto& [kind, p] : panelsByKind)
        if (p == panel) return kind;
    return std::nullopt;
}

workspace::Workspace* current(App& app) {
    return app.panes.workspaceLoaded && app.panes.workspace ? &*app.panes.workspace : nullptr;
}

const workspace::Workspace* current(const App& app) {
    return app.panes.workspaceLoaded && app.panes.workspace ? &*app.panes.workspace : nullptr;
}

Pane* focusedPane(App& app) {
    if (app.settingsWindow.focused) return &app.panes.settingsPane;
    workspace::Workspace* ws = current(app);
    return ws ? ws->focusedPane() : nullptr;
}

Pane* paneForId(App& app, PaneId id) {
    if (id == workspace::settingsPaneId) return &app.panes.settingsPane;
    workspace::Workspace* ws = current(app);
    return ws ? ws->pane(id) : nullptr;
}

Pane* focusedBoundPane(App& app) {
    Pane* focused = focusedPane(app);
    return focused && app.panes.bound.pane == focused->id ? focused : nullptr;
}

void syncFocused(App& app) {
    const Bound bound = app.panes.bound;
    if (!bound.pane) return;
    Pane* pane = paneForId(app, *bound.pane);
    if (!pane) return;
    pane->scroll = bound.listOffset;
    // A pane that shows a security follows a selection made while it was bound.
    if (bound.security && *bound.security != app.view.selected) {
        if (const market::securities::Symbol* record = app.registry.at(app.view.selected);
            record && pane->setSymbol(record->key))
            app.panes.bound.security = app.view.selected;
    }
    if (pane->kind == PaneKind::chart) {
        pane->interval = app.view.interval;
        pane->range = app.view.range;
    }
    crypto::crypto_ui::syncPane(app, *pane);
    congress_ui::syncPane(app, *pane);
}

void bindPane(App& app, const Pane& pane) {
    syncFocused(app);
    Bound& bound = app.panes.bound;
    bound = {pane.id, panelOf(pane.kind), pane.scroll};
    if (const std::optional<std::size_t> security = securityOf(app, pane);
        security && workspace::kindInfo(pane.kind).showsSecurity) {
        app.view.selected = *security;
        bound.security = security;
    }
    if (pane.kind == PaneKind::chart) {
        app.view.interval = pane.interval;
        app.view.range = pane.range;
        chart_pane::bind(app, pane);
    }
    crypto::crypto_ui::bindPane(app, pane);
    congress_ui::bindPane(app, pane);
}

void bindFocused(App& app) {
    Pane* focused = focusedPane(app);
    if (!focused) {
        syncFocused(app);
        app.panes.bound = {.panel = app.panes.bound.panel};
        return;
    }
    if (!focused->floating && focused->id != workspace::settingsPaneId)
        app.panes.lastFocusedDocked = focused->id;
    // A copy: bindPane writes the previous pane back first, which may be this record; so that
    // the copy is not older than what is written back, the write-back comes first here.
    syncFocused(app);
    const Pane copy = *focused;
    bindPane(app, copy);
}

base::Result<void> activateFocusedCrypto(App& app) {
    const Pane* focused = focusedPane(app);
    if (!focused || (focused->kind != PaneKind::options && focused->kind != PaneKind::volatility)) return {};
    crypto::crypto::Controller& c = app.crypto;
    if (c.venue != trading::order_journal::Venue::hyperliquid) return {};
    return crypto::crypto::setVenue(c, trading::order_journal::Venue::derive);
}

void followFocusedCrypto(App& app) {
    if (const base::Result<void> activated = activateFocusedCrypto(app); !activated)
        app.status.show(activated.error());
}

void activateFocused(App& app) {
    bindFocused(app);
    followFocusedCrypto(app);
    popouts::raiseFocusedPane(app);
}

base::Result<void> focusPane(App& app, PaneId id) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    syncFocused(app);
    if (!ws->focus(id)) return fail(Error::UnknownPane);
    app.settingsWindow.focused = false;
    activateFocused(app);
    return {};
}

base::Result<PaneId> addDockedPane(App& app, PaneKind kind, std::string_view symbol, workspace::DockZone zone,
                                   std::optional<PaneId> anchor) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    if (!anchor) {
        const Pane* focused = ws->focusedPane();
        anchor = focused && !focused->floating ? std::optional{focused->id} : ws->firstDocked();
    }
    syncFocused(app);
    const PaneId id = TRY(ws->add(kind, symbol, zone, anchor));
    preferences_window::applyPanelDefaults(app, id);
    app.settingsWindow.focused = false;
    bindFocused(app);
    return id;
}

base::Result<void> openPanel(App& app, BoundPanel panel) {
    workspace::Workspace* ws = current(app);
    if (!ws) {
        app.panes.pendingPanel = panel;
        app.panes.bound.panel = panel;
        return {};
    }
    if (panel == BoundPanel::settings) return preferences_window::show(app);
    const std::optional<PaneKind> kind = kindOf(panel);
    if (!kind) return fail(Error::UnknownPanel);
    // A focused pane of that kind is the one meant, whichever of its kind comes first.
    if (const Pane* focused = ws->focusedPane(); focused && focused->kind == *kind)
        return focusPane(app, focused->id);
    for (const Pane& pane : ws->panes()) {
        if (panelOf(pane.kind) == panel) return focusPane(app, pane.id);
    }
    const std::string symbol = workspace::kindInfo(*kind).showsSecurity
                                   ? std::string{app.registry.record(app.view.selected).key}
                                   : std::string{};
    TRY(addDockedPane(app, *kind, symbol, workspace::DockZone::right));
    return {};
}

base::Result<void> toggleWatchlist(App& app) {
    workspace::Workspace* ws = current(app);
    if (!ws) {
        app.view.watchlistVisible = !app.view.watchlistVisible;
        return {};
    }
    for (const Pane& pane : ws->panes()) {
        if (pane.kind == PaneKind::watchlist) return closePane(app, pane.id);
    }
    TRY(addDockedPane(app, PaneKind::watchlist, app.registry.record(app.view.selected).key,
                      workspace::DockZone::right));
    return {};
}

base::Result<PaneId> splitFocused(App& app, workspace::DockZone zone) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const Pane* focused = ws->focusedPane();
    if (!focused)
        return addDockedPane(app, PaneKind::chart, app.registry.record(app.view.selected).key, zone);
    const Pane copy = *focused;
    return addDockedPane(app, copy.kind, copy.symbol, zone,
                         copy.floating ? ws->firstDocked() : std::optional{copy.id});
}

base::Result<void> closePane(App& app, PaneId id) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    syncFocused(app);
    TRY(ws->close(id));
    kesto_forget_pane(id);
    if (app.panes.bound.pane == id) app.panes.bound.pane.reset();
    if (app.panes.lastFocusedDocked == id) app.panes.lastFocusedDocked.reset();
    if (app.panes.tabRename.pane == id) app.panes.tabRename.clear();
    activateFocused(app);
    popouts::reconcilePopouts(app);
    return {};
}

base::Result<void> closeOtherTabs(App& app, PaneId id) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    if (!ws->pane(id)) return fail(Error::UnknownPane);
    if (const std::optional<workspace::NodeIndex> group = ws->tree().groupOf(id)) {
        const std::vector<PaneId> others = ws->tree().group(*group)->panes;
        for (const PaneId other : others)
            if (other != id) TRY(closePane(app, other));
    }
    return focusPane(app, id);
}

base::Result<void> dockPane(App& app, PaneId id, PaneId target, workspace::DockZone zone) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    syncFocused(app);
    TRY(ws->dock(id, target, zone));
    activateFocused(app);
    popouts::reconcilePopouts(app);
    return {};
}

base::Result<void> setLink(App& app, PaneId id, std::optional<workspace::LinkGroup> group) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    return ws->setLink(id, group);
}

base::Result<void> setTitle(App& app, PaneId id, std::string_view title) {
    Pane* pane = paneForId(app, id);
    if (!pane || id == workspace::settingsPaneId) return fail(Error::UnknownPane);
    return pane->setTitle(title);
}

base::Result<void> beginTabRename(App& app, PaneId id) {
    workspace::Workspace* ws = current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const Pane* pane = ws->pane(id);
    if (!pane) return fail(Error::UnknownPane);
    app.panes.tabRename.begin(app.workspaceGeneration.value(), id,
                              workspace::workspace_controller::title(*pane));
    return {};
}

base::Result<void> checkPaneIds(App& app, const workspace::Workspace& loaded) {
    for (const Pane& pane : loaded.panes()) {
        if (pane.symbol.empty()) continue;
        if (app.registry.find(pane.symbol)) continue;
        TRY(market::securities::registerText(app.registry, pane.symbol));
    }
    TRY(pane_preferences::checkPanes(loaded, app.registry.count()));
    return security_lookup::ensureSlots(app);
}

std::optional<base::Result<void>> chromeAction(App& app, ui::ActionId id) {
    if (id == action_range::id(action_range::Window::addPanel)) {
        const workspace::Workspace* ws = current(app);
        if (!ws || !ws->tree().empty()) return std::nullopt;
        TRY(addDockedPane(app, PaneKind::chart, app.registry.record(app.view.selected).key,
                          workspace::DockZone::center));
        return base::Result<void>{};
    }
    const std::optional<PaneId> pane = ui::draw::actionPane(app.ui, id);
    if (!pane || id < ui::firstPaneAction) return std::nullopt;
    switch (ui::localIndex(id)) {
    case action_range::id(action_range::Window::closePane):
        return closePane(app, *pane);
    case action_range::id(action_range::Window::popOut):
        TRY(focusPane(app, *pane));
        return popouts::popFocused(app);
    case action_range::id(action_range::Window::dockPane): {
        const Pane* p = paneForId(app, *pane);
        if (!p || !p->floating) return std::nullopt;
        TRY(focusPane(app, *pane));
        return popouts::dockFocused(app);
    }
    default:
        return std::nullopt;
    }
}

} // namespace app::pane_actions
