// The panes of the current workspace as the rest of the core uses them: binding the focused pane
// into the bound view state and writing it back, focusing, opening, adding, closing, splitting,
// linking and renaming panes, and the pane chrome's own buttons.
#pragma once

#include "app/input/actions.hpp"
#include "base/result.hpp"
#include "ui/types.hpp"
#include "workspace/pane_chrome.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_controller.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace app {
struct App;
}

namespace app::pane_actions {

using workspace::PaneId;
using workspace::PaneKind;

// The panel kind of the bound pane; openPanel takes these codes.
enum class BoundPanel : std::uint8_t {
    chart,
    markets,
    search,
    settings,
    help,
    portfolio,
    congress,
    watchlist,
    news,
    book,
    options,
    curve,
    tape,
    heatmap,
    radar,
    funding,
    volatility,
};
inline constexpr std::size_t boundPanelCount = 17;

BoundPanel panelOf(PaneKind kind);
// The pane kind openPanel adds for a panel; the settings panel opens its window instead.
std::optional<PaneKind> kindOf(BoundPanel panel);

// What the bound pane shows while it draws or handles input: a copy of its live view state.
struct Bound {
    std::optional<PaneId> pane;
    BoundPanel panel = BoundPanel::chart;
    // The bound pane's body scroll offset, points.
    std::uint64_t listOffset = 0;
    // The pane's security as it was bound, for a pane that shows one.
    std::optional<std::size_t> security;
};

struct State {
    // Present once start-up has built the default workspace (`workspaceLoaded`).
    std::optional<workspace::Workspace> workspace;
    // Start-up has loaded the workspace, and shutdown has not released it yet.
    bool workspaceLoaded = false;
    Bound bound;
    std::optional<PaneId> lastFocusedDocked;
    // A panel asked for before any workspace existed.
    std::optional<BoundPanel> pendingPanel;
    // The settings window's pane.
    workspace::Pane settingsPane{.id = workspace::settingsPaneId, .kind = PaneKind::settings};
    workspace::pane_chrome::RenameState tabRename;
    workspace::workspace_controller::Controller controller;
};

workspace::Workspace* current(App& app);
const workspace::Workspace* current(const App& app);

// The settings pane while the settings window has the focus, else the workspace's focused pane.
workspace::Pane* focusedPane(App& app);
// A workspace pane, or the settings pane for its id.
workspace::Pane* paneForId(App& app, PaneId id);
// The focused pane when it is also the bound pane.
workspace::Pane* focusedBoundPane(App& app);

// Writes the bound pane's live state back and loads this pane's.
void bindPane(App& app, const workspace::Pane& pane);
// Binds the focused pane and remembers the last focused docked one; clears the bound state
// without one.
void bindFocused(App& app);
// Writes the bound pane's live state back into its record.
void syncFocused(App& app);
// bindFocused, then the crypto venue follows the pane (followFocusedCrypto) and a floating focused
// pane's window comes forward.
void activateFocused(App& app);
// The crypto venue follows the focused pane: options and volatility panes show Derive, the venue
// with options, so focusing one while Hyperliquid is active changes the venue (and locks live
// trading again). `ReconcilePendingOrderBeforeChangingVenue` while an order there is unresolved.
base::Result<void> activateFocusedCrypto(App& app);
// activateFocusedCrypto, its error shown in the status notice.
void followFocusedCrypto(App& app);

// Focuses a workspace pane (the settings window loses the focus) and binds it. `UnknownPane`.
base::Result<void> focusPane(App& app, PaneId id);
// Focuses the first pane of the panel's kind or adds one beside the focused pane; settings opens
// the settings window, which does not exist yet (`UnknownPanel`). Without a workspace it only
// remembers the panel.
base::Result<void> openPanel(App& app, BoundPanel panel);
// Adds a docked pane beside the anchor (the focused docked pane, else the first docked one),
// focuses and binds it. Errors of Workspace::add.
base::Result<PaneId> addDockedPane(App& app, PaneKind kind, std::string_view symbol, workspace::DockZone zone,
                                   std::optional<PaneId> anchor = std::nullopt);
// Splits the focused pane with a new pane of its kind and symbol (right or bottom).
base::Result<PaneId> splitFocused(App& app, workspace::DockZone zone);
base::Result<void> closePane(App& app, PaneId id);
// Closes the workspace's watchlist pane, or adds one for the selected security when there is
// none; without a workspace only the view state's watchlist flag flips.
base::Result<void> toggleWatchlist(App& app);
// Closes the other tabs of the pane's group and focuses it.
base::Result<void> closeOtherTabs(App& app, PaneId id);
base::Result<void> dockPane(App& app, PaneId id, PaneId target, workspace::DockZone zone);
base::Result<void> setLink(App& app, PaneId id, std::optional<workspace::LinkGroup> group);
// Stores a custom title; the empty text gives the automatic one back. `InvalidQuery`.
base::Result<void> setTitle(App& app, PaneId id, std::string_view title);
// Starts the in-place rename of the pane's tab with its current title.
base::Result<void> beginTabRename(App& app, PaneId id);

// Resolves and registers every pane symbol of a loaded workspace before it replaces the current
// one, and checks the panes' trading and market records; a symbol that does not resolve fails
// with its error, a record that breaks its rules with `InvalidPanePreferences`.
base::Result<void> checkPaneIds(App& app, const workspace::Workspace& loaded);

// The pane chrome's buttons: close (9002), pop out (9004) and the popout's "Dock Pane" (9005) of
// a PaneActionId, and "+ Add Panel" (9010) of an empty workspace, which adds a chart of the
// selected security. None for any other id; else what the action gave.
std::optional<base::Result<void>> chromeAction(App& app, ui::ActionId id);

} // namespace app::pane_actions
