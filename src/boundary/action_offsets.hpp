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
    // On a group's header: the add-tab button. It shares the palette's index on purpose: a click
    // on it only opens its menu and is never dispatched, an agent's press of it must choose an
    // item, and the chosen item is routed as a menu choice of its button, so no press of it
    // reaches the palette.
    addTab = 3,
    popOut = 4,
    // "Dock Pane" on a popout window, "Pane Options" on a docked group's header.
    dockPane = 5,
    // On a group's header: the mark of its hidden tabs, which lists them.
    hiddenTabs = 6,
    addPanel = 10,
};
constexpr Range rangeOf(Window) { return window; }

// The congress panes' controls. From `profileTicker` on, each list has a block of a hundred ids,
// one per visible row, so a row's id less its block's first is the row.
enum class CongressPane : std::int32_t {
    feed = 0,
    directory = 1,
    profile = 2,
    alerts = 3,
    refresh = 4,
    cycleParty = 10,
    cycleChamber = 11,
    cycleSide = 12,
    trackedOnly = 13,
    promptQuery = 14,
    promptTicker = 15,
    resetFilter = 16,
    unseenOnly = 17,
    tickersOnly = 18,
    markRead = 22,
    trackProfile = 23,
    estimatedReturn = 30,
    // The filter chips: every party, each party, each chamber, each side, tickers only.
    all = 50,
    democrat = 51,
    republican = 52,
    independent = 53,
    house = 54,
    senate = 55,
    buys = 56,
    sells = 57,
    tickers = 58,
    tickerChart = 99,
    // A profile's top tickers, at most twelve.
    profileTicker = 100,
    searchInput = 180,
    tradePolitician = 200,
    tradeTicker = 300,
    tradeSource = 400,
    directoryTrack = 500,
    directoryName = 600,
    alertName = 700,
};
constexpr Range rangeOf(CongressPane) { return congress; }

// The controls of a running disclosure run: stop it, and the Senate terms' three answers.
enum class CongressRefresh : std::int32_t {
    stop = 0,
    reviewTerms = 1,
    acceptTerms = 2,
    houseOnly = 3,
};
constexpr Range rangeOf(CongressRefresh) { return congressRefresh; }

// The live-markets panes' controls.
enum class LiveMarkets : std::int32_t {
    pause = 2,
    halve = 4,
    doubled = 5,
    limits = 6,
    reset = 7,
    clearQuery = 8,
    live = 9,
    // The query field, then one field per radar threshold in the order the limits show them.
    query = 10,
    largeTrade = 11,
    volumeBurst = 12,
    spreadBps = 13,
    depthDrop = 14,
    // One button per watched contract from here.
    firstTarget = 50,
    // Each choice's first button; its other options follow.
    metric = 130,
    window = 140,
    filter = 150,
};
constexpr Range rangeOf(LiveMarkets) { return liveMarkets; }

// The controls of the crypto volatility views.
enum class CryptoVolatility : std::int32_t {
    // The calls and puts choice, then the basis choice's three options.
    calls = 0,
    puts = 1,
    basis = 2,
    // One button per step through the expiries from here, and one per skew column from there.
    expiryOffset = 10,
    skewExpiry = 180,
};
constexpr Range rangeOf(CryptoVolatility) { return cryptoLow; }

// The controls of the crypto trading and wallet panes, after one choice option per perp DEX.
enum class CryptoPane : std::int32_t {
    firstDex = 0,
    // The environment and venue choices.
    testnet = 500,
    live = 501,
    hyperliquid = 502,
    derive = 503,
    connect = 504,
    watch = 505,
    disconnect = 506,
    refreshMarkets = 507,
    refreshAccount = 508,
    testWallet = 509,
    // The text fields: the owner's address, the market filter and the ticket's figures.
    owner = 510,
    market = 511,
    size = 512,
    price = 513,
    trigger = 514,
    buy = 515,
    sell = 516,
    // The order kind's four options and the time in force's three from these.
    kind = 517,
    tif = 521,
    reduceOnly = 524,
    review = 525,
    confirm = 526,
    back = 527,
    reconcile = 528,
    enableLive = 529,
    venueSite = 530,
    newJournal = 531,
    // The portfolio views' choice.
    modeSwitch = 540,
    subaccount = 550,
    fee = 551,
    leverage = 552,
    leveragePanel = 554,
    crossMargin = 555,
    dismissProposal = 556,
    reviewLeverage = 557,
    proposalLeverage = 558,
    proposalOrder = 559,
    // The public market data's environment choice.
    dataTestnet = 560,
    dataLive = 561,
    allMarkets = 570,
    optionsOnly = 571,
    // One per listed market and one per open order's cancel button from these.
    marketRow = 600,
    cancelRow = 700,
};
constexpr Range rangeOf(CryptoPane) { return cryptoHigh; }

} // namespace action_range
