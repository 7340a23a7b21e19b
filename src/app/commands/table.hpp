// Inside the executor: the panel each function opens first, whether it selects its security, and
// the table of function handlers.
#pragma once

#include "app/docking/pane_actions.hpp"
#include "base/result.hpp"
#include "command/command.hpp"

#include <optional>

namespace app {
struct App;
}

namespace app::commands::table {

// The panel a function's pane is opened or focused as before the function runs; none for the
// functions that open their own panes or none.
std::optional<pane_actions::BoundPanel> panelFirst(const command::ParsedCommand& command);

// Whether a security the command names is selected into the focused pane first.
bool selectsSecurity(command::Function function);

// The pane after (or before) the focused one in the workspace's pane order, cyclic: FOCUS NEXT
// and FOCUS PREV, which Tab and Shift+Tab run. None for a workspace without panes.
std::optional<workspace::PaneId> nextPane(const workspace::Workspace& ws, bool backwards);

// Applies the function to the bound pane.
base::Result<void> apply(App& app, const command::ParsedCommand& command);

} // namespace app::commands::table
