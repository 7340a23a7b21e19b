// The action dispatcher: every native button, popup choice, menu item, shortcut and agent press
// ends here as one ActionId. Before routing it commits pending text, focuses the pane the id
// belongs to and clears the status notice; it routes the id by its range to the feature that owns
// it, shows a failure as the status notice, and afterwards writes the focused pane back, saves and
// reconciles the popout windows. Also the app's names in the ActionId range table, and the chords
// a shortcut capture records.
#pragma once

#include "base/result.hpp"
#include "boundary/action_offsets.hpp"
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
// the help view's capture button.
inline constexpr Range shortcutRows = action_range::settings.part(200, 252);
// The crypto pane's views.
inline constexpr Range cryptoView = action_range::cryptoHigh.part(540, 545);
} // namespace range

// The header's pills and buttons.
enum class Chrome : std::int32_t {
    environmentPill = 0,
    frameTiming = 1,
    alerts = 2,
    disclosureRefresh = 3,
    dataPill = 4
};
constexpr Range rangeOf(Chrome) { return range::chrome; }

// A chart pane's order buttons.
enum class Trade : std::int32_t { buy = 0, sell = 1 };
constexpr Range rangeOf(Trade) { return range::trade; }

// The "Range" button of a chart pane: its click only opens the menu of range presets.
inline constexpr ui::ActionId rangeButton = range::rangeMenu.first;
// Stands for the chart's studies button; the aliases after it for its study toggles in order.
inline constexpr ui::ActionId studiesAlias = range::chartViewAliases.first;
// Text fields whose press also ends native editing.
inline constexpr std::array<ui::ActionId, 5> endsEditing = {
    range::passiveLow.at(26), range::passiveLow.at(27), range::passiveLow.last, range::passiveMiddle.at(51),
    range::passiveMiddle.at(52)};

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
