// The chart panes: each chart pane's live chart state and the series it shows, bound before the
// pane is drawn or handed input, the pane body's chart with its header and data source, pointer
// forwarding, bar panning, and the chart settings written back into the workspace document.
#pragma once

#include "base/result.hpp"
#include "chart/chart.hpp"
#include "chart/chart_menu.hpp"
#include "history/history_store.hpp"
#include "workspace/pane.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace app {
struct App;
}

namespace app::chart_pane {

using history::history_store::Handle;
using workspace::PaneId;

// The comparison symbol that removes a comparison, as OFF does.
inline constexpr std::string_view noComparison = "NONE";
inline constexpr std::uint32_t frameRedrawMilliseconds = 16;

// What a chart pane's state was last bound to; a change starts the chart over.
struct Binding {
    std::size_t security = 0;
    std::uint8_t range = 0;
    market::market_types::Timeframe interval = market::market_types::Timeframe::d1;
    friend bool operator==(const Binding&, const Binding&) = default;
};

struct PaneChart {
    chart::chart::State state;
    std::optional<Binding> binding;
    std::optional<Handle> series;
    // The series of this binding could not be had; its error was shown once.
    bool seriesFailed = false;
    // The comparison's symbol as given (empty for none) and its own series.
    std::string comparison;
    std::optional<Handle> comparisonSeries;
    bool comparisonFailed = false;
};

struct Charts {
    // Held by pointer: the chart state keeps caches that must not move with the table.
    std::unordered_map<PaneId, std::unique_ptr<PaneChart>> panes;
    // The chart pane under the last secondary click, whose menu the native layer shows.
    std::optional<PaneId> contextChart;
    // The last menu text handed to the native layer, alive until the next.
    std::string menuText;
};

// The chart of a chart pane, made from its document's "chart" object on first use, its series
// ensured for the pane's security, range and interval. None for another kind of pane or a pane
// whose security is unknown; errors go to the StatusNotice.
PaneChart* bind(App& app, const workspace::Pane& pane);
// The chart of a pane when it has one already.
PaneChart* find(App& app, PaneId pane);
// The chart of the bound pane, bound; none when the bound pane is not a chart.
PaneChart* boundChart(App& app);

// The bound chart pane's body: header with the data source, then the chart.
void draw(App& app, const workspace::Pane& pane, double width, double height);

// A pointer event in the pane body (layout units); sets the cursor of the surface.
void pointer(App& app, const workspace::Pane& pane, std::int32_t surface, ui::PointerKind kind, double x,
             double y, double dx, double dy);
// Pans the focused chart by whole bars (positive shows later bars).
void panBars(App& app, std::int32_t bars);

// A forced new request of the pane's series (and its comparison's), sent at once when a slot is
// free; nothing while offline.
base::Result<void> requestHistory(App& app, PaneId id);

// The bound selection's history asked for again after its security, interval or range changed:
// the bound chart takes the bound interval and range, asks for its series at once and follows the
// range preset's period of its bars, now and whenever they change. Without a bound chart the
// selected security's series at the bound range and interval is asked for.
base::Result<void> requestSelected(App& app);

// Sets or, with "NONE" or an empty text, removes the pane's comparison. `InvalidSymbol`.
base::Result<void> setComparison(App& app, PaneId id, std::string_view symbol);

// ---- The chart menu

// The PaneActionId that owns the context chart's menu, or 0 when none is recorded.
std::int32_t menuOwner(const App& app);
// The bound chart's menu JSON, kept alive until the next call; null for another kind of pane.
const char* menuJson(App& app);
// The fingerprint of the menu of the owner's chart; 0 when the owner names no chart menu.
std::uint64_t menuFingerprint(App& app, std::int32_t owner);
// Applies a chosen chart-menu item to the bound chart; none when the id is not the chart menu's.
// Follow-ups that need the command executor (a command text, the studies prompt, recent flow)
// are returned for it to run.
std::optional<chart::chart_menu::ChartMenuResult> menuAction(App& app, std::int32_t id);

// The store changed a series: charts showing it keep their view on the same bars.
void seriesChanged(App& app, const history::history_store::Change& change);

// Writes every chart's settings into its pane's "chart" object, and drops the charts of panes that
// no longer exist.
void syncDocuments(App& app);

// The data source of a series as the chart header names it.
std::string_view sourceLabel(market::data_source::Source source, bool empty);

// The history status of a chart's series, `entry` being that series' store entry. Without an
// entry the series is still to come, unless it could not be had (a security without a venue
// contract, online): then nothing is loading.
chart::chart::HistoryStatus historyStatus(const PaneChart& chart, const history::history_store::Entry* entry);

} // namespace app::chart_pane
