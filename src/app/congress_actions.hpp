// What the congress panes do when acted on: their control and row ActionIds (6000 to 6799), the
// choices of the row cells' menus, tracking by name, the navigation that row actions queue and its
// draining into pane and chart openings, and the opening of congress panes.
#pragma once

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
inline constexpr std::int32_t feed = 6000;
inline constexpr std::int32_t directory = 6001;
inline constexpr std::int32_t profile = 6002;
inline constexpr std::int32_t alerts = 6003;
inline constexpr std::int32_t refresh = 6004;
inline constexpr std::int32_t cycleParty = 6010;
inline constexpr std::int32_t cycleChamber = 6011;
inline constexpr std::int32_t cycleSide = 6012;
inline constexpr std::int32_t trackedOnly = 6013;
inline constexpr std::int32_t promptQuery = 6014;
inline constexpr std::int32_t promptTicker = 6015;
inline constexpr std::int32_t resetFilter = 6016;
inline constexpr std::int32_t unseenOnly = 6017;
inline constexpr std::int32_t tickersOnly = 6018;
inline constexpr std::int32_t markRead = 6022;
inline constexpr std::int32_t trackProfile = 6023;
inline constexpr std::int32_t estimatedReturn = 6030;
inline constexpr std::int32_t all = 6050;
inline constexpr std::int32_t democrat = 6051;
inline constexpr std::int32_t republican = 6052;
inline constexpr std::int32_t independent = 6053;
inline constexpr std::int32_t house = 6054;
inline constexpr std::int32_t senate = 6055;
inline constexpr std::int32_t buys = 6056;
inline constexpr std::int32_t sells = 6057;
inline constexpr std::int32_t tickers = 6058;
inline constexpr std::int32_t tickerChart = 6099;
inline constexpr std::int32_t profileTicker = 6100; // + i, i < 12
inline constexpr std::int32_t searchInput = 6180;
inline constexpr std::int32_t tradePolitician = 6200; // + i
inline constexpr std::int32_t tradeTicker = 6300;     // + i
inline constexpr std::int32_t tradeSource = 6400;     // + i
inline constexpr std::int32_t directoryTrack = 6500;  // + i
inline constexpr std::int32_t directoryName = 6600;   // + i
inline constexpr std::int32_t alertName = 6700;       // + i
inline constexpr std::int32_t rowBlock = 100;
inline constexpr std::int32_t first = 6000;
inline constexpr std::int32_t last = 6999;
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
void requestProfile(App& app, std::int64_t id, std::string_view name);

// Carries out at most one queued navigation.
base::Result<void> drain(App& app);

enum class Placement : bool { focusOrAdd, beside };
base::Result<void> openCongressPane(App& app, workspace::PaneKind kind,
                                    congress::congress_prefs::Congress prefs, Placement placement);
// The preferences of POL's argument: a name, or an id when the whole text is a number.
base::Result<congress::congress_prefs::Congress> profilePreferences(std::string_view text);

// The dispatcher's share: the action, then the failure message as the status, then drain.
std::optional<base::Result<void>> dispatch(App& app, std::int32_t action);

} // namespace app::congress_actions
