#include "platform/kesto/controls_tables.hpp"

#include "boundary/action_offsets.hpp"
#include "platform/kesto/controls_registry.hpp"

#include <algorithm>
#include <span>

namespace kesto {
namespace {

using namespace action_range;

// The congress directory shows a page of at most this many politicians, each with a track star.
constexpr std::int32_t congressDirectoryRows = 50;

// Local indexes of two-state buttons on every surface.
constexpr Range twoStateEverywhere[] = {
    spareToggles,
    spareSwitches,
    ids(ChartView::firstChartType, ChartView::lastChartType),
    chartView.part(30, 31),
    ids(ChartView::firstStudy, ChartView::volume),
    ids(AppToggle::darkTheme, AppToggle::toggleWatchlist),
    passiveLow.part(0, 4),
    passiveLow.part(10, 12),
    passiveLow.part(24, 25),
    passiveLow.part(30, 31),
    passiveLow.part(34, 41),
    passiveLow.single(70),
    ids(MonitorPanel::filterPrompt),
    monitorPanel.single(9),
    ids(MonitorPanel::yearAgo),
    ids(MonitorPanel::toggleGlobal),
    monitorPanel.part(30, 32),
    spareChoices,
    rangePresets,
    intervals,
    openPanel,
    gridPresets,
    passiveMiddle.part(0, 2),
    passiveMiddle.part(20, 21),
    passiveMiddle.part(30, 33),
    passiveMiddle.part(40, 43),
    passiveMiddle.single(50),
    passiveMiddle.part(54, 55),
    ids(CongressPane::feed, CongressPane::directory),
    ids(CongressPane::alerts),
    ids(CongressPane::cycleParty, CongressPane::trackedOnly),
    ids(CongressPane::unseenOnly),
    ids(CongressPane::trackProfile),
    ids(CongressPane::all, CongressPane::tickers),
    rows(CongressPane::directoryTrack, congressDirectoryRows),
    ids(SettingsWindow::vibrancy, SettingsWindow::layoutTheme),
    ids(SettingsWindow::volume, SettingsWindow::markers),
    settingsSections,
    passiveHigh.single(404),
    passiveHigh.single(510),
    passiveHigh.single(513),
    passiveHigh.single(520),
    passiveHigh.part(800, 899),
    passiveHigh.part(1000, 1004),
    passiveHigh.part(1010, 1011),
    passiveHigh.single(1013),
};
// Local indexes that are two-state everywhere but on the sidebar.
constexpr Range twoStateOffSidebar[] = {{spareOffSidebar.first, passiveHigh.at(23)}};
// Global ids that are two-state on the sidebar (besides every negative id there).
// The layout rows there start at the last passive id.
constexpr Range twoStateOnSidebar[] = {sidebarNavigation.part(0, 14), {passiveHigh.last, layoutRows.last}};

// The range button that is two-state only while it shows this label.
constexpr std::int32_t monthAgoRange = id(MonitorPanel::monthAgo);
constexpr std::string_view monthAgoLabel = "1M ago";

bool InAny(std::span<const Range> ranges, std::int32_t id) {
    return std::ranges::any_of(ranges, [id](const Range& range) { return range.contains(id); });
}

struct ChoiceLabelRow {
    Range localIndexes;
    std::string_view label;
};

// First matching row wins.
constexpr ChoiceLabelRow choiceLabels[] = {
    {ids(CryptoPane::testnet), "Crypto environment"},
    {ids(CryptoPane::hyperliquid), "Crypto venue"},
    {ids(CryptoPane::dataTestnet), "Public market data environment"},
    {ids(CryptoPane::buy), "Order side"},
    {ids(CryptoPane::kind), "Crypto order type"},
    {ids(CryptoPane::tif), "Crypto time in force"},
    {ids(CryptoPane::modeSwitch), "Crypto portfolio view"},
    {ids(CryptoPane::allMarkets), "Instrument type"},
    {ids(CryptoPane::firstDex), "Hyperliquid perp DEX"},
    {ids(CryptoVolatility::calls), "Option side"},
    {ids(CryptoVolatility::basis), "Volatility basis"},
    {ids(CryptoVolatility::expiryOffset), "First displayed expiry"},
    {ids(CryptoVolatility::skewExpiry), "Skew expiry"},
    {ids(LiveMarkets::metric), "Heatmap metric"},
    {ids(LiveMarkets::window), "Observation window"},
    {ids(LiveMarkets::filter), "Radar activity type"},
    {ids(SettingsWindow::firstDensity), "Interface density"},
    {ids(SettingsWindow::firstInterfaceFont), "Interface font"},
    {ids(SettingsWindow::firstDataFont), "Data font"},
    {ids(SettingsWindow::firstChartType), "Default chart type"},
    {ids(SettingsWindow::firstInterval), "Default chart interval"},
    {ids(SettingsWindow::firstBookDepth), "Default order book depth"},
    {settings.single(100), "Shortcut action"},
    {passiveLow.single(0), "Portfolio view"},
    {passiveHigh.single(1000), "Portfolio view"},
    {passiveLow.single(50), "Sort positions"},
    {passiveHigh.single(1014), "Sort positions"},
    {passiveHigh.single(1030), "Portfolio account"},
    {liveMarkets.single(24), "Portfolio account"},
    {passiveMiddle.single(30), "Order type"},
    {passiveLow.single(34), "Order type"},
    {passiveMiddle.single(40), "Time in force"},
    {passiveLow.single(38), "Time in force"},
    {tradingAccount, "Trading account"},
    {settingsSections.single(0), "Settings section"},
    {rangeMenu, "Chart range"},
    {rangePresets.single(0), "Chart range"},
    {intervals.single(0), "Chart interval"},
    {layoutBrowser.single(190), "Workspace actions"},
    {layoutBrowser.part(390, 645), "Layout actions"},
    {optionExpiry, "Option expiration"},
};

// Choices from this local index on act on securities; those below it are chart options.
constexpr std::int32_t firstSecurityChoice = securityChoices.first;
// The settings window's theme choice.
constexpr std::int32_t appearanceChoice = id(AppToggle::darkTheme);

} // namespace

bool InTwoStateList(std::int32_t surface, std::int32_t action, std::string_view label) {
    const std::int32_t local = LocalIndex(action);
    if (InAny(twoStateEverywhere, local)) return true;
    if (local == monthAgoRange) return label == monthAgoLabel;
    if (surface == QIV_SURFACE_SIDEBAR) return action < 0 || InAny(twoStateOnSidebar, action);
    return InAny(twoStateOffSidebar, local);
}

std::string_view ChoiceLabel(std::int32_t surface, std::int32_t baseAction) {
    const std::int32_t local = LocalIndex(baseAction);
    if (surface == QIV_SURFACE_SETTINGS && local == appearanceChoice) return "Appearance";
    for (const ChoiceLabelRow& row : choiceLabels) {
        if (row.localIndexes.contains(local)) return row.label;
    }
    return local < firstSecurityChoice ? "Chart options" : "Security actions";
}

} // namespace kesto
