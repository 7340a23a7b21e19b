// The book and tape panes' own buttons: the pressure details toggle, pausing and resuming the
// tape, and returning to the live book and trades.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"

#include <optional>

namespace app {
struct App;
}

namespace app::panes::market_actions {

// None when the local id is not one of these panes' (or no pane owns it).
std::optional<base::Result<void>> handle(App& app, ui::ActionId local, std::optional<ui::PaneId> pane);

} // namespace app::panes::market_actions
