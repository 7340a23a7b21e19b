// The action dispatcher: every native button, popup choice, menu item, shortcut and agent press
// ends here as one ActionId. Before routing it commits pending text, focuses the pane the id
// belongs to and clears the status notice; it routes the id by its range to the feature that owns
// it, shows a failure as the status notice, and afterwards writes the focused pane back, saves and
// reconciles the popout windows. Also the app's names in the ActionId range table, and the chords
// a shortcut capture records.
#pragma once

#include "base/result.hpp"
#include "boundary/action_ranges.hpp"
#include "ui/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace app {
struct App;
}

namespace app::actions {

// ---- The ActionId range table ---------------------------------------------------------------

using Range = action_range::Range;

// Every feature's range, declared once in action_ids.def.
namespace range {
using namespace action_range;

// Parts of a feature's range with a meaning of their own.
// The shortcut buttons of the settings and help panes, one per bindable action; routed as
// `id::shortcutCapture`.
inline constexpr Range shortcutRows{action_range::settings.first + 200, action_range::settings.first + 252};
// The crypto pane's views.
inline constexpr Range cryptoView{action_range::cryptoHigh.first + 540, action_range::cryptoHigh.first + 545};
} // namespace range

// Single ids with a meaning of their own.
namespace id {
inline constexpr ui::ActionId refresh = range::chartView.first;
inline constexpr ui::ActionId firstChartType = range::chartView.first + 10;
inline constexpr ui::ActionId resetChart = range::chartView.first + 20;
inline constexpr ui::ActionId zoomIn = range::chartView.first + 21;
inline constexpr ui::ActionId zoomOut = range::chartView.first + 22;
inline constexpr ui::ActionId studies = range::chartView.last;
inline constexpr ui::ActionId darkTheme = range::appToggles.first;
inline constexpr ui::ActionId lightTheme = range::appToggles.first + 1;
inline constexpr ui::ActionId toggleSidebar = range::appToggles.first + 2;
inline constexpr ui::ActionId swapSidebar = range::appToggles.first + 3;
inline constexpr ui::ActionId toggleWatchlist = range::appToggles.first + 4;
inline constexpr ui::ActionId previousPage = range::appToggles.first + 10;
inline constexpr ui::ActionId nextPage = range::appToggles.first + 11;
// The "Range" button of a chart pane: its click only opens the menu of range presets.
inline constexpr ui::ActionId rangeButton = range::rangeMenu.first;
inline constexpr ui::ActionId studiesAlias = range::chartViewAliases.first;
inline constexpr ui::ActionId buy = range::trade.first;
inline constexpr ui::ActionId sell = range::trade.first + 1;
inline constexpr ui::ActionId environmentPill = range::chrome.first;
inline constexpr ui::ActionId frameTiming = range::chrome.first + 1;
inline constexpr ui::ActionId alerts = range::chrome.first + 2;
inline constexpr ui::ActionId disclosureRefresh = range::chrome.first + 3;
inline constexpr ui::ActionId dataPill = range::chrome.first + 4;
inline constexpr ui::ActionId layoutTheme = range::settings.first + 41;
inline constexpr ui::ActionId copyAgentPrompt = range::settings.first + 42;
inline constexpr ui::ActionId walletsForm = range::settings.first + 90;
inline constexpr ui::ActionId shortcutCapture = range::settings.first + 160;
inline constexpr ui::ActionId themeSync = range::window.first;
inline constexpr ui::ActionId tab = range::window.first + 1;
inline constexpr ui::ActionId closePane = range::window.first + 2;
inline constexpr ui::ActionId palette = range::window.first + 3;
inline constexpr ui::ActionId popOut = range::window.first + 4;
inline constexpr ui::ActionId dockPane = range::window.first + 5;
inline constexpr ui::ActionId addPanel = range::window.first + 10;
inline constexpr ui::ActionId newLayout = range::sidebarLayouts.first;
inline constexpr ui::ActionId saveLayoutCopy = range::sidebarLayouts.first + 1;
// Text fields whose press also ends native editing.
inline constexpr std::array<ui::ActionId, 5> endsEditing = {
    range::passiveLow.first + 26, range::passiveLow.first + 27, range::passiveLow.last,
    range::passiveMiddle.first + 51, range::passiveMiddle.first + 52};
} // namespace id

inline constexpr std::string_view stalePaneControl = "Stale pane control";
inline constexpr std::string_view unknownAction = "Unknown action";
inline constexpr std::string_view shortcutControlGone = "Shortcut control is no longer visible";
inline constexpr std::string_view promptCopied = "Connection prompt copied. Paste it into your agent app.";
inline constexpr std::string_view promptNotCopied =
    "Could not copy connection prompt. Use the packaged qiv.app and try again.";

// What the dispatcher keeps between calls.
struct State {
    // The shortcut row (0 to 52) last chosen by the shortcut buttons.
    std::size_t captureRow = 0;
    // The settings window shows the form that watches a public address.
    bool walletsForm = false;
};

// One activation.
void dispatch(App& app, ui::ActionId action);

// A chord recorded for the shortcut button 8200 + row. Texts over 96 bytes are ignored (no error,
// nothing changes); `InvalidShortcutCapture`, `StaleShortcutCapture`, and the errors of the chord
// and of the settings rules, which are also shown as the status notice.
inline constexpr std::size_t maxChordBytes = 96;
base::Result<void> shortcutRecorded(App& app, ui::ActionId action, std::string_view chord);

} // namespace app::actions
