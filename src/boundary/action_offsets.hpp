// The controls that several layers name by id (the core draws them, the native layer gives some
// of them menus, shortcuts or two states, the app routes them): each feature's as an enum class of
// offsets from the first of its range, turned into ids by `action_range::id`.
#pragma once

#include "boundary/action_ranges.hpp"

#include <cstdint>

namespace action_range {

// A chart pane's toolbar and view controls.
enum class ChartView : std::int32_t {
    refresh = 0,
    // The four chart types from here: candles, bars, line, area.
    firstChartType = 10,
    lastChartType = 13,
    reset = 20,
    zoomIn = 21,
    zoomOut = 22,
    // The five study toggles from here, then the log scale and volume switches.
    firstStudy = 100,
    lastStudy = 104,
    logScale = 105,
    volume = 106,
    // The studies button, which also owns the chart's menu.
    studies = 107,
};
constexpr Range rangeOf(ChartView) { return chartView; }

// The items of a chart's menu.
enum class ChartMenu : std::int32_t {
    resetView = 0,
    // The four chart types from here: candles, bars, line, area.
    chartTypes = 10,
    // The seven study presets from here.
    studies = 20,
    removeStudies = 27,
    customizeStudies = 28,
    // The four drawing tools from here: trend, horizontal, vertical, fib.
    tools = 30,
    removeDrawings = 34,
    logScale = 40,
    magnet = 41,
    volume = 42,
    addToWatchlist = 50,
    congressMarkers = 51,
    whoTraded = 52,
};
constexpr Range rangeOf(ChartMenu) { return chartMenuHigh; }

// The order-flow overlays' items of a chart's menu, numbered apart from the others.
enum class ChartFlowMenu : std::int32_t {
    heatmap = 0,
    profile = 2,
    delta = 3,
    recentFlow = 4,
    footprint = 5,
};
constexpr Range rangeOf(ChartFlowMenu) { return chartMenuLow; }

// The controls of the news and yield-curve bodies.
enum class MonitorPanel : std::int32_t {
    refresh = 0,
    filterPrompt = 3,
    clearFilter = 4,
    filterField = 10,
    monthAgo = 14,
    yearAgo = 15,
    toggleGlobal = 17,
    newsSource = 18,
    // One per visible headline row, 0 to 79, and one per tenor, 0 to 10, from these.
    firstHeadline = 60,
    firstTenor = 180,
};
constexpr Range rangeOf(MonitorPanel) { return monitorPanel; }

// The settings window's controls.
enum class SettingsWindow : std::int32_t {
    // Each choice's first button; its other options follow.
    firstDensity = 0,
    firstInterfaceFont = 10,
    firstDataFont = 20,
    fontScale = 30,
    vibrancy = 40,
    layoutTheme = 41,
    copyAgentPrompt = 42,
    firstSidebarSide = 44,
    firstChartType = 50,
    firstInterval = 60,
    volume = 70,
    markers = 71,
    firstBookDepth = 80,
    // The wallets section's switch to the form that watches a public address.
    walletsForm = 90,
};
constexpr Range rangeOf(SettingsWindow) { return settings; }

// The application's own switches.
enum class AppToggle : std::int32_t {
    darkTheme = 0,
    lightTheme = 1,
    toggleSidebar = 2,
    swapSidebar = 3,
    toggleWatchlist = 4,
    previousPage = 10,
    nextPage = 11,
};
constexpr Range rangeOf(AppToggle) { return appToggles; }

// The window's commands.
enum class Window : std::int32_t {
    // The native layer reports a change of the system's appearance.
    themeSync = 0,
    tab = 1,
    closePane = 2,
    palette = 3,
    popOut = 4,
    dockPane = 5,
    addPanel = 10,
};
constexpr Range rangeOf(Window) { return window; }

} // namespace action_range
