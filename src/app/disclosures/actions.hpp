// What the congress panes do when acted on: their control and row ActionIds (6000 to 6799), the
// choices of the row cells' menus, tracking by name, the navigation that row actions queue and its
// draining into pane and chart openings, and the opening of congress panes.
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

namespace id {
inline constexpr std::int32_t first = actions::range::congress.first;
inline constexpr std::int32_t last = first + 999;
inline constexpr std::int32_t feed = first;
inline constexpr std::int32_t directory = first + 1;
inline constexpr std::int32_t profile = first + 2;
inline constexpr std::int32_t alerts = first + 3;
inline constexpr std::int32_t refresh = first + 4;
inline constexpr std::int32_t cycleParty = first + 10;
inline constexpr std::int32_t cycleChamber = first + 11;
inline constexpr std::int32_t cycleSide = first + 12;
inline constexpr std::int32_t trackedOnly = first + 13;
inline constexpr std::int32_t promptQuery = first + 14;
inline constexpr std::int32_t promptTicker = first + 15;
inline constexpr std::int32_t resetFilter = first + 16;
inline constexpr std::int32_t unseenOnly = first + 17;
inline constexpr std::int32_t tickersOnly = first + 18;
inline constexpr std::int32_t markRead = first + 22;
inline constexpr std::int32_t trackProfile = first + 23;
inline constexpr std::int32_t estimatedReturn = first + 30;
inline constexpr std::int32_t all = first + 50;
inline constexpr std::int32_t democrat = first + 51;
inline constexpr std::int32_t republican = first + 52;
inline constexpr std::int32_t independent = first + 53;
inline constexpr std::int32_t house = first + 54;
inline constexpr std::int32_t senate = first + 55;
inline constexpr std::int32_t buys = first + 56;
inline constexpr std::int32_t sells = first + 57;
inline constexpr std::int32_t tickers = first + 58;
inline constexpr std::int32_t tickerChart = first + 99;
inline constexpr std::int32_t profileTicker = first + 100; // + i, i < 12
inline constexpr std::int32_t searchInput = first + 180;
inline constexpr std::int32_t tradePolitician = first + 200; // + i
inline constexpr std::int32_t tradeTicker = first + 300;     // + i
inline constexpr std::int32_t tradeSource = first + 400;     // + i
inline constexpr std::int32_t directoryTrack = first + 500;  // + i
inline constexpr std::int32_t directoryName = first + 600;   // + i
inline constexpr std::int32_t alertName = first + 700;       // + i
inline constexpr std::int32_t rowBlock = 100;
} // namespace id

// The pane's control or row action; false for ids outside 6000 to 6999. Errors end in the pane's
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
