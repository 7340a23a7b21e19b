// The book, tape and watchlist panes' own controls: the pressure details toggle, pausing and
// resuming the tape, returning to the live book and trades, watchlist rows and paging.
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

// The book, tape and watchlist panes' own ids (`id` as received, `local` its pane-local index);
// none for any other id. The side watchlist panel's ids need no pane.
std::optional<base::Result<void>> handle(App& app, ui::ActionId id, ui::ActionId local,
                                         std::optional<ui::PaneId> pane);

// BOOK and TAPE: focuses the pane of that kind (or adds one beside the focused pane) and gives it
// the security, the selected one when none is named. `WorkspaceUnavailable`, pane errors.
base::Result<void> openMonitor(App& app, workspace::PaneKind kind, std::optional<std::size_t> security);

} // namespace app::panes::market_actions
