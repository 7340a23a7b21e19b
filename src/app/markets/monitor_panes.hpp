// The news and yield-curve panes in the application: one market-panel state per pane, opened from
// the pane's record and kept in step with it, the monitor step of the tick and the pump that sends
// due requests, the replies of those requests, the pane's header band above its body, and the
// body's actions, text field and headline menus.
#pragma once

#include "base/result.hpp"
#include "market/market_panels.hpp"
#include "market/request_token.hpp"
#include "ui/types.hpp"
#include "workspace/pane.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace app {
struct App;
}

namespace app::monitor_panes {

using market::market_panels::State;
using workspace::PaneId;

// The header band above the body: title, status line and the news filter field.
inline constexpr double headerHeight = 66;
// A news pane lower than this draws its body at a fixed height and scrolls it whole; a yield-curve
// pane does so below its own threshold (market_panel_draw::curveCompactBelow).
inline constexpr double compactNewsHeight = 300;

struct Monitors {
    // Held by pointer: a state survives the table growing while a reply is being handled.
    std::unordered_map<PaneId, std::unique_ptr<State>> panels;
    // The monitors' own request counter, shared by all panels.
    market::request_token::Counter tokens;
    // The WorkspaceGeneration the states belong to.
    std::uint64_t generation = 0;
    // Start-up has opened the workspace's panels; before that nothing is sent or received.
    bool ready = false;
};

bool isMonitorPane(const workspace::Pane& pane);

// Opens (or brings in line) the state of every news and curve pane from its record. The first
// error is returned; the other panes are still opened.
base::Result<void> restoreWorkspaceMonitors(App& app);
// The bound pane's state, opened on first use; none when the bound pane is not a market panel.
State* currentMonitor(App& app);
// Forgets the states of panes that no longer exist.
void releaseRemoved(App& app);

// The news command: focuses a news pane (adding one when there is none) on the named security,
// or on BTCUSD with top news when the command named none.
base::Result<void> openNews(App& app, std::optional<std::size_t> security);

// The tick's monitor step: clocks, time-outs and due refreshes, then the pump.
void tick(App& app);
// Sends the due request of every panel, one at a time per panel. The first error goes to the
// status line and ends the pump.
void pumpMonitors(App& app);
// A reply with the monitors' tag; one whose token no panel waits for is dropped.
void received(App& app, std::uint64_t token, std::int32_t status, std::string_view body);

// The pane's body: the header band, then the panel's own drawing below it.
void draw(App& app, const workspace::Pane& pane, double width, double height);

// The body's controls 700..999, for the bound pane; none for an id that is not theirs.
std::optional<base::Result<void>> action(App& app, ui::ActionId local);
// The filter field (710); false when the bound pane has no news panel.
std::optional<base::Result<void>> input(App& app, ui::ActionId local, std::string_view text);
// A headline or source menu's choice on the bound pane; none when it is not a market panel.
std::optional<base::Result<void>> contextChoice(App& app, ui::ActionId local, std::int32_t index);
// Carries out a pending copy of a headline's link.
base::Result<void> drainMonitor(State& state);
// Wheel scrolling over the bound pane's body, in points.
void scroll(App& app, double delta);
// A scrollbar drag moved the bound pane's body to `offset`.
void scrollTo(App& app, double offset);

// The largest scroll offset of a panel at its last drawn body size.
std::uint64_t scrollLimit(const State& state, double width, double height);

} // namespace app::monitor_panes
