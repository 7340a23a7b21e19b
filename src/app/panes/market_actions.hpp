// The book and tape panes' own buttons: the pressure details toggle, pausing and resuming the
// tape, and returning to the live book and trades.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"

#include "workspace/pane.hpp"

#include <cstddef>
#include <optional>

namespace app {
struct App;
}

namespace app::panes::market_actions {

// None when the local id is not one of these panes' (or no pane owns it).
std::optional<base::Result<void>> handle(App& app, ui::ActionId local, std::optional<ui::PaneId> pane);

// BOOK and TAPE: focuses the pane of that kind (or adds one beside the focused pane) and gives it
// the security, the selected one when none is named. `WorkspaceUnavailable`, pane errors.
base::Result<void> openMonitor(App& app, workspace::PaneKind kind, std::optional<std::size_t> security);

} // namespace app::panes::market_actions
