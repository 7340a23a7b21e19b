#include "app/input/context_menus.hpp"

#include "app/commands/commands.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/popouts.hpp"
#include "base/ascii.hpp"
#include "boundary/kesto.h"
#include "command/command.hpp"
#include "ui/draw.hpp"
#include "ui/menu_tree.hpp"
#include "ui/security_actions.hpp"
#include "workspace/pane_menus.hpp"

#include <algorithm>
#include <array>

namespace app::context_menus {
namespace {

using base::Error;
using base::fail;
using workspace::DockZone;
namespace menus = workspace::pane_menus;

void writeNode(ui::menu_tree::Writer& w, const MenuNode& node) {
    w.begin(node.label ? std::optional<std::string_view>{*node.label} : std::nullopt, node.index);
    if (node.children) {
        w.beginChildren();
        for (const MenuNode& child : *node.children) writeNode(w, child);
        w.endChildren();
    }
    w.end(node.checked, node.separator);
}

// ---- The View menu ------------------------------------------------------------------------------

namespace view {
inline constexpr std::int32_t sidebar = 0;
inline constexpr std::int32_t sidebarLeft = 1;
inline constexpr std::int32_t sidebarRight = 2;
inline constexpr std::int32_t sidebarSwap = 3;
inline constexpr std::int32_t dark = 4;
inline constexpr std::int32_t light = 5;
inline constexpr std::int32_t compact = 6;
inline constexpr std::int32_t regular = 7;
inline constexpr std::int32_t comfortable = 8;
inline constexpr std::int32_t frameTiming = 9;
inline constexpr std::int32_t settings = 10;
inline constexpr std::int32_t wallets = 11;
inline constexpr std::int32_t help = 12;
} // namespace view

// Indexed by the item: the command each runs; the density items have none.
constexpr std::array<std::string_view, 13> viewCommands = {
    "SIDEBAR", "SIDEBAR LEFT", "SIDEBAR RIGHT", "SIDEBAR SWAP", "THEME DARK", "THEME LIGHT", "", "",
    "",        "TIMING",       "PREFS",         "PORT SETUP",   "HELP",
};

base::Result<void> viewChoice(App& app, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(viewCommands.size()))
        return fail(Error::InvalidViewMenuItem);
    if (index >= view::compact && index <= view::comfortable)
        return commands::setDensity(app, static_cast<settings::Density>(index - view::compact));
    return commands::execute(app, viewCommands[static_cast<std::size_t>(index)]);
}

// ---- The pane chrome's menus ------------------------------------------------------------------

constexpr std::int32_t panelCount = static_cast<std::int32_t>(command::panelRows.size());
constexpr std::int32_t firstLink = menus::linkNone + 1;
constexpr std::int32_t lastLink = menus::linkNone + 5;

base::Result<void> addPanelChoice(App& app, std::int32_t index) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    if (!ws->tree().empty() || index < 0 || index >= panelCount) return fail(Error::StalePaneMenu);
    return commands::execute(
        app, "NEW " + std::string{command::panelRows[static_cast<std::size_t>(index)].command});
}

// Runs a tab request, then binds the focused pane afresh.
base::Result<void> request(App& app, const TabRequest& tab) {
    const base::Result<void> result = chromeRequest(app, tab);
    app.panes.bound.pane.reset();
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);
    pane_actions::syncFocused(app);
    return result;
}

// After a change of links or tabs the market monitors follow; the first error is the answer.
base::Result<void> thenRefresh(App& app, ui::PaneId pane, base::Result<void> first) {
    const base::Result<void> refreshed =
        request(app, {.pane = pane, .action = TabRequest::Action::refreshMonitors});
    return first ? refreshed : first;
}

base::Result<void> focusTab(App& app, ui::PaneId pane, ui::PaneId tab) {
    workspace::Workspace& ws = *pane_actions::current(app);
    const std::optional<workspace::NodeIndex> group = ws.tree().groupOf(pane);
    if (!group) return fail(Error::UnknownPane);
    const std::vector<ui::PaneId>& tabs = ws.tree().group(*group)->panes;
    if (std::ranges::find(tabs, tab) == tabs.end()) return fail(Error::StaleTab);
    pane_actions::syncFocused(app);
    ws.focus(tab);
    pane_actions::bindFocused(app);
    return {};
}

base::Result<void> tabChoice(App& app, ui::PaneId pane, std::int32_t index) {
    workspace::Workspace& ws = *pane_actions::current(app);
    if (!ws.pane(pane)) return fail(Error::UnknownPane);
    using Action = TabRequest::Action;
    if (index >= 0 && index < menus::linkNone && index % 100 < panelCount) {
        constexpr std::array<DockZone, 3> placements = {DockZone::center, DockZone::right, DockZone::bottom};
        const std::string command{command::panelRows[static_cast<std::size_t>(index % 100)].command};
        return request(app,
                       {pane, command, placements[static_cast<std::size_t>(index / 100)], Action::addPanel});
    }
    if (index == menus::linkNone) return thenRefresh(app, pane, ws.setLink(pane, std::nullopt));
    if (index >= firstLink && index <= lastLink)
        return thenRefresh(app, pane, ws.setLink(pane, static_cast<workspace::LinkGroup>((index + 3) % 8)));
    if (index == -1 || index == menus::renameItem)
        return request(app, {.pane = pane, .action = Action::rename});
    if (index == menus::popOutItem) return request(app, {.pane = pane, .action = Action::popOut});
    if (index == menus::closeOthersItem)
        return thenRefresh(app, pane, pane_actions::closeOtherTabs(app, pane));
    if (index == menus::closeItem) return thenRefresh(app, pane, pane_actions::closePane(app, pane));
    if (index >= menus::tabItemBase)
        return thenRefresh(app, pane,
                           focusTab(app, pane, static_cast<ui::PaneId>(index - menus::tabItemBase)));
    return {};
}

base::Result<void> paneChoice(App& app, ui::ActionId owner, ui::PaneId pane, std::int32_t index) {
    pane_actions::syncFocused(app);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws || !ws->focus(pane)) return {};
    app.settingsWindow.focused = false;
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);

    base::Result<void> result;
    const bool chart = app.panes.bound.panel == pane_actions::BoundPanel::chart;
    switch (ui::localIndex(owner)) {
    case action_range::id(action_range::Window::tab):
    case action_range::id(action_range::Window::addTab):
    case action_range::id(action_range::Window::dockPane):
    case action_range::id(action_range::Window::hiddenTabs):
        result = tabChoice(app, pane, index);
        break;
    case action_range::id(action_range::ChartView::studies):
        // The chart menu's items are the chart's own ActionIds.
        if (chart) actions::dispatch(app, ui::draw::paneAction(pane, index));
        break;
    case actions::rangeButton:
        if (chart && actions::range::rangePresets.contains(index)) {
            actions::dispatch(app, ui::draw::paneAction(pane, index));
        } else {
            result = fail(Error::InvalidRangeMenuItem);
        }
        break;
    default:
        if (std::optional<base::Result<void>> row =
                panes::watchlist_panel::contextChoice(app, owner, index)) {
            result = std::move(*row);
        } else if (std::optional<base::Result<void>> congressChoice =
                       app.panes.bound.panel == pane_actions::BoundPanel::congress
                           ? congress_actions::contextAction(app, ui::localIndex(owner), index)
                           : std::nullopt) {
            result = std::move(*congressChoice);
            if (result) result = congress_actions::drain(app);
        } else if (std::optional<base::Result<void>> monitor =
                       monitor_panes::contextChoice(app, ui::localIndex(owner), index))
            result = std::move(*monitor);
        break;
    }
    pane_actions::syncFocused(app);
    return result;
}

// ---- The sidebar's rows ---------------------------------------------------------------------

namespace watch_row {
inline constexpr std::int32_t chart = 0;
inline constexpr std::int32_t congress = 1;
inline constexpr std::int32_t compare = 2;
inline constexpr std::int32_t remove = 4;
} // namespace watch_row

// A watchlist row of the sidebar names its security by index, so that a key that is also a
// function word (LINK, W, POL) still opens that security.
base::Result<void> watchRowChoice(App& app, const ui::draw::SecurityRow& row, std::int32_t index) {
    const market::securities::Symbol* record = app.registry.at(row.security);
    if (row.surface != ui::surface::sidebar || !record || record->key != row.key ||
        std::ranges::find(app.watchlist.items(), row.security) == app.watchlist.items().end())
        return fail(Error::StaleSidebarControl);
    using market::securities::SecurityClass;
    const bool congress =
        record->securityClass == SecurityClass::equity || record->securityClass == SecurityClass::etf;
    // Without the congress item the later items move up by one.
    if (!congress && index >= watch_row::congress) ++index;
    const std::string security = command::securityCommand(app.registry, row.security);
    switch (index) {
    case watch_row::chart:
        return commands::execute(app, security);
    case watch_row::congress:
        return commands::execute(app, security + " CONG");
    case watch_row::compare:
        return commands::execute(app, "CMP " + security);
    case watch_row::remove:
        return commands::execute(app, "WATCH DEL " + security);
    default:
        return {};
    }
}

namespace layout_row {
inline constexpr std::int32_t rename = 0;
inline constexpr std::int32_t duplicate = 1;
inline constexpr std::int32_t exportCopy = 2;
inline constexpr std::int32_t remove = 4;
} // namespace layout_row

base::Result<void> layoutChoice(App& app, const std::string& name, std::int32_t index) {
    if (index == -1) {
        layout_actions::beginSidebarRename(app, name);
        return {};
    }
    const workspace::Workspace* ws = pane_actions::current(app);
    const bool current = ws && base::ascii::equalsIgnoringCase(ws->name(), name);
    // "Switch To" leads the menu of every layout but the current one.
    if (!current) {
        if (index == 0) return layout_actions::loadStoredLayout(app, name);
        --index;
    }
    switch (index) {
    case layout_row::rename:
        layout_actions::beginSidebarRename(app, name);
        return {};
    case layout_row::duplicate:
        TRY(layout_actions::duplicateLayout(app, name));
        return {};
    case layout_row::exportCopy:
        return commands::exportStoredLayout(app, name);
    case layout_row::remove:
        return commands::layoutCommand(app, "DELETE " + name);
    default:
        return {};
    }
}

base::Result<void> sidebarChoice(App& app, ui::ActionId owner, std::int32_t index) {
    const layout_actions::SidebarTarget target = TRY(layout_actions::sidebarTarget(app, owner));
    if (const auto* layout = std::get_if<layout_actions::LayoutTarget>(&target))
        return layoutChoice(app, layout->name, index);
    if (index == 0) return layout_actions::sidebarActivate(app, owner);
    if (index == 1) {
        const auto& politician = std::get<layout_actions::PoliticianTarget>(target);
        return congress_view::stopTracking(app, static_cast<std::int64_t>(politician.id));
    }
    return {};
}

base::Result<void> route(App& app, ui::ActionId owner, std::int32_t index) {
    if (owner == action_range::id(action_range::Window::addPanel)) return addPanelChoice(app, index);
    if (owner == action_range::id(action_range::AppToggle::toggleSidebar)) return viewChoice(app, index);
    if (const std::optional<ui::PaneId> pane = ui::draw::actionPane(app.ui, owner))
        return paneChoice(app, owner, *pane, index);
    if (owner >= 0) return {};
    if (std::optional<base::Result<void>> side = panes::watchlist_panel::contextChoice(app, owner, index))
        return std::move(*side);
    if (ui::security_actions::isSecurityRowAction(owner)) {
        if (const std::optional<ui::draw::SecurityRow> row = ui::draw::securityAction(app.ui, owner))
            return watchRowChoice(app, *row, index);
    }
    return sidebarChoice(app, owner, index);
}

} // namespace

MenuNode MenuNode::item(std::string label, std::int32_t index, std::optional<bool> checked) {
    return {.label = std::move(label), .index = index, .checked = checked};
}

MenuNode MenuNode::submenu(std::string label, std::vector<MenuNode> children) {
    return {.label = std::move(label), .children = std::move(children)};
}

MenuNode MenuNode::line() { return {.separator = true}; }

std::string write(std::span<const MenuNode> nodes) {
    ui::menu_tree::Writer w;
    for (const MenuNode& node : nodes) writeNode(w, node);
    return w.take();
}

std::vector<MenuNode> viewMenu(const App& app) {
    const bool right = app.view.sidebarRight;
    const bool dark = app.ui.palette.dark;
    const settings::Density density = app.prefs.appearance.density;
    return {
        MenuNode::item(app.view.sidebarVisible ? "Hide Sidebar" : "Show Sidebar", view::sidebar),
        MenuNode::submenu("Sidebar Position", {MenuNode::item("Left", view::sidebarLeft, !right),
                                               MenuNode::item("Right", view::sidebarRight, right)}),
        MenuNode::item("Move Sidebar to Other Side", view::sidebarSwap),
        MenuNode::line(),
        MenuNode::submenu(
            "Theme", {MenuNode::item("Dark", view::dark, dark), MenuNode::item("Light", view::light, !dark)}),
        MenuNode::submenu(
            "Density",
            {MenuNode::item("Compact", view::compact, density == settings::Density::compact),
             MenuNode::item("Regular", view::regular, density == settings::Density::regular),
             MenuNode::item("Comfortable", view::comfortable, density == settings::Density::comfortable)}),
        MenuNode::line(),
        MenuNode::item("Frame Timing", view::frameTiming, app.frameTiming.enabled),
        MenuNode::item("Settings\u2026", view::settings),
        MenuNode::item("Crypto Wallets\u2026", view::wallets),
        MenuNode::item("Commands & Hotkeys", view::help),
    };
}

base::Result<void> chromeRequest(App& app, const TabRequest& request) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const auto focusAndBind = [&]() -> base::Result<void> {
        pane_actions::syncFocused(app);
        if (!ws->focus(request.pane)) return fail(Error::UnknownPane);
        app.settingsWindow.focused = false;
        pane_actions::bindFocused(app);
        return {};
    };
    switch (request.action) {
    case TabRequest::Action::addPanel: {
        TRY(focusAndBind());
        const std::string_view text = command::trim(request.command);
        const std::size_t split = std::min(text.find_first_of(" \t"), text.size());
        TRY(commands::addPanelFor(app, command::trim(text.substr(0, split)),
                                  command::trim(text.substr(split)), commands::focusedSecurity(app),
                                  request.placement));
        break;
    }
    case TabRequest::Action::rename:
        TRY(pane_actions::beginTabRename(app, request.pane));
        break;
    case TabRequest::Action::popOut:
        TRY(focusAndBind());
        TRY(popouts::popFocused(app));
        break;
    case TabRequest::Action::refreshMonitors:
        TRY(monitor_panes::restoreWorkspaceMonitors(app));
        break;
    }
    popouts::reconcilePopouts(app);
    return {};
}

void choose(App& app, ui::ActionId owner, std::int32_t index) {
    app.status.clear();
    if (const base::Result<void> result = route(app, owner, index); !result) app.status.show(result.error());
    persistence::savePreferences(app);
    kesto_redraw();
}

} // namespace app::context_menus
