// The chart's ActionIds: the chart view actions of the pane header and shortcuts (chart types,
// view reset and zoom, preset studies, log scale, volume and the studies prompt) and the items of
// the chart menu, with the follow-ups the menu hands back (a command, the studies prompt, the
// recent order flow).
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"

#include <optional>

namespace app {
struct App;
}

namespace app::chart_actions {

// The studies prompt's title and the room for its answer.
inline constexpr const char* studiesPromptTitle = "Studies (SMA 7; EMA 9; BB 20 2; RSI 14)";
inline constexpr std::size_t studiesAnswerBytes = 4096;

// An item of the chart menu (2050 to 2055, 2400 to 2452) on the bound chart; none for other ids
// or when the bound pane is not a chart.
std::optional<base::Result<void>> menuItem(App& app, ui::ActionId local);

// A chart view action (101 to 207 after the aliases) on the bound chart; none for other ids.
// An id of the range that names nothing gives "Unknown action".
std::optional<base::Result<void>> viewAction(App& app, ui::ActionId local);

// The studies prompt for the bound chart; an accepted text replaces its studies.
base::Result<void> studiesPrompt(App& app);

} // namespace app::chart_actions
