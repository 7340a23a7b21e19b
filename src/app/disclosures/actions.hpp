// What the congress panes do when acted on: their control and row ActionIds (`action_range::congress`,
// named by `action_range::CongressPane`), the choices of the row cells' menus, tracking by name, the
// navigation that row actions queue and its draining into pane and chart openings, and the opening
// of congress panes.
#pragma once

#include "app/input/actions.hpp"
#include "congress/congress_prefs.hpp"
#include "workspace/pane.hpp"

#include "base/result.hpp"

#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::congress_actions {

// The pane's control or row action; false for ids outside the pane's range. Errors end in the pane's
// failure message.
bool action(App& app, std::int32_t action);
// A menu choice of a trade row's politician or ticker cell; none for other ids.
std::optional<base::Result<void>> contextAction(App& app, std::int32_t action, std::int32_t choice);

// TRACK and UNTRACK by name or id.
base::Result<void> track(App& app, std::string_view name, bool on);

base::Result<void> requestTickerPane(App& app, std::string_view ticker);
base::Result<void> requestWatchTicker(App& app, std::string_view ticker);
void requestProfile(App& app, std::int64_t politician, std::string_view name);

// Carries out at most one queued navigation.
base::Result<void> drain(App& app);

enum class Placement : bool { focusOrAdd, beside };
base::Result<void> openCongressPane(App& app, workspace::PaneKind kind,
                                    congress::congress_prefs::Congress record, Placement placement);
// The preferences of POL's argument: a name, or an id when the whole text is a number.
base::Result<congress::congress_prefs::Congress> profilePreferences(std::string_view text);

// The dispatcher's share: the action, then the failure message as the status, then drain.
std::optional<base::Result<void>> dispatch(App& app, std::int32_t press);

} // namespace app::congress_actions
