// The action dispatcher: every native button, popup choice, menu item, shortcut and agent press
// ends here as one ActionId. Before routing it commits pending text, focuses the pane the id
// belongs to and clears the status notice; it routes the id by its range to the feature that owns
// it, shows a failure as the status notice, and afterwards writes the focused pane back, saves and
// reconciles the popout windows. Also the ActionId range table the drawing code declares its
// controls by, and the chords a shortcut capture records.
#pragma once

#include "base/result.hpp"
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

// Ranges of local indices, first and last included.
struct Range {
    ui::ActionId first = 0;
    ui::ActionId last = 0;
    constexpr bool contains(ui::ActionId local) const { return local >= first && local <= last; }
};

namespace range {
inline constexpr Range chartView{100, 207};
inline constexpr Range appToggles{400, 411};
inline constexpr Range passiveLow{500, 574};
inline constexpr Range monitorPanelLow{700, 999};
inline constexpr Range rangePresets{2000, 2008};
inline constexpr Range chartMenuLow{2050, 2055};
inline constexpr Range intervals{2100, 2108};
inline constexpr Range chartViewAliases{2300, 2307};
inline constexpr Range chartMenuHigh{2400, 2452};
inline constexpr Range trade{2500, 2501};
inline constexpr Range openPanel{3000, 3006};
inline constexpr Range sidebarNavigation{3400, 3419};
inline constexpr Range chrome{3500, 3504};
inline constexpr Range gridPresets{3600, 3605};
inline constexpr Range passiveMiddle{4000, 4055};
inline constexpr Range congress{6000, 6799};
inline constexpr Range congressRefresh{6900, 6903};
inline constexpr Range settings{8000, 8452};
inline constexpr Range shortcutRows{8200, 8252};
inline constexpr Range window{9000, 9010};
inline constexpr Range settingsSections{9100, 9106};
inline constexpr Range layoutBrowser{9110, 9755};
inline constexpr Range passiveHigh{11000, 12500};
inline constexpr Range sidebarLayouts{12700, 12701};
inline constexpr Range monitorPanelHigh{14000, 15023};
inline constexpr Range watchlist{14500, 14501};
inline constexpr Range watchlistPanel{24500, 24501};
inline constexpr Range liveMarkets{15000, 15199};
inline constexpr Range cryptoLow{15200, 15399};
inline constexpr Range cryptoHigh{15500, 16300};
inline constexpr Range cryptoView{16040, 16045};
} // namespace range

// Single ids with a meaning of their own.
namespace id {
inline constexpr ui::ActionId refresh = 100;
inline constexpr ui::ActionId firstChartType = 110;
inline constexpr ui::ActionId resetChart = 120;
inline constexpr ui::ActionId zoomIn = 121;
inline constexpr ui::ActionId zoomOut = 122;
inline constexpr ui::ActionId studies = 207;
inline constexpr ui::ActionId darkTheme = 400;
inline constexpr ui::ActionId lightTheme = 401;
inline constexpr ui::ActionId toggleSidebar = 402;
inline constexpr ui::ActionId swapSidebar = 403;
inline constexpr ui::ActionId toggleWatchlist = 404;
inline constexpr ui::ActionId previousPage = 410;
inline constexpr ui::ActionId nextPage = 411;
// The "Range" button of a chart pane: its click only opens the menu of range presets.
inline constexpr ui::ActionId rangeButton = 1999;
inline constexpr ui::ActionId studiesAlias = 2300;
inline constexpr ui::ActionId buy = 2500;
inline constexpr ui::ActionId sell = 2501;
inline constexpr ui::ActionId environmentPill = 3500;
inline constexpr ui::ActionId frameTiming = 3501;
inline constexpr ui::ActionId alerts = 3502;
inline constexpr ui::ActionId disclosureRefresh = 3503;
inline constexpr ui::ActionId dataPill = 3504;
inline constexpr ui::ActionId layoutTheme = 8041;
inline constexpr ui::ActionId copyAgentPrompt = 8042;
inline constexpr ui::ActionId walletsForm = 8090;
inline constexpr ui::ActionId shortcutCapture = 8160;
inline constexpr ui::ActionId themeSync = 9000;
inline constexpr ui::ActionId tab = 9001;
inline constexpr ui::ActionId closePane = 9002;
inline constexpr ui::ActionId palette = 9003;
inline constexpr ui::ActionId popOut = 9004;
inline constexpr ui::ActionId dockPane = 9005;
inline constexpr ui::ActionId addPanel = 9010;
inline constexpr ui::ActionId newLayout = 12700;
inline constexpr ui::ActionId saveLayoutCopy = 12701;
// Text fields whose press also ends native editing.
inline constexpr std::array<ui::ActionId, 5> endsEditing = {526, 527, 574, 4051, 4052};
} // namespace id

inline constexpr std::string_view stalePaneControl = "Stale pane control";
inline constexpr std::string_view unknownAction = "Unknown action";
inline constexpr std::string_view shortcutControlGone = "Shortcut control is no longer visible";
inline constexpr std::string_view promptCopied = "Connection prompt copied. Paste it into your agent app.";
inline constexpr std::string_view promptNotCopied =
    "Could not copy connection prompt. Use the packaged qiv.app and try again.";

// What the dispatcher keeps between calls.
struct State {
    // The shortcut row (0 to 52) last chosen by 8200 to 8252.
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
