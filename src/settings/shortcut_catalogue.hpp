// One constant row per bindable action: what the settings, help and palette views call it, the
// group they list it under, the command its shortcut runs and its default chord.
#pragma once

#include "settings/preferences.hpp"

#include <array>
#include <string_view>

namespace settings {

struct ShortcutRow {
    Action action;
    std::string_view label;
    std::string_view group;
    std::string_view command;
    Chord defaultChord;
};

namespace group {
inline constexpr std::string_view panels = "Panels and data";
inline constexpr std::string_view trading = "Trading";
inline constexpr std::string_view workspace = "Workspace";
inline constexpr std::string_view layouts = "Layouts";
inline constexpr std::string_view newPanels = "New panels";
inline constexpr std::string_view chart = "Chart";
} // namespace group

namespace detail {
using namespace modifier;
constexpr Chord chord(char c, std::uint8_t mods = 0) { return {static_cast<std::uint16_t>(c), mods}; }
constexpr Chord chord(char16_t code, std::uint8_t mods = 0) { return {code, mods}; }
constexpr Chord fn(int n) { return {key::function(n), 0}; }
} // namespace detail

// In action order: shortcutCatalogue[index(a)].action == a.
using ShortcutCatalogue = std::array<ShortcutRow, actionCount>;
inline constexpr ShortcutCatalogue shortcutCatalogue = [] {
    using namespace detail;
    using A = Action;
    namespace g = group;
    return ShortcutCatalogue{{
        {A::Help, "Help", g::panels, "HELP", fn(1)},
        {A::Congress, "Congress feed", g::panels, "CONG", fn(2)},
        {A::Politicians, "Politicians", g::panels, "POL", fn(3)},
        {A::Alerts, "Alerts", g::panels, "ALRT", fn(4)},
        {A::Watchlist, "Watchlist", g::panels, "WL", fn(5)},
        {A::Refresh, "Refresh Congress filings", g::panels, "REFRESH", fn(6)},
        {A::FrameTiming, "Frame timing", g::panels, "TIMING", fn(12)},
        {A::Portfolio, "Portfolio", g::panels, "PORT", fn(7)},
        {A::Positions, "Positions", g::panels, "POS", fn(8)},
        {A::Orders, "Orders", g::panels, "ORD", fn(9)},
        {A::Buy, "Buy security", g::trading, "BUY", chord('b', shift)},
        {A::Sell, "Sell security", g::trading, "SELL", chord('s', shift)},
        {A::NextPane, "Next pane", g::workspace, "FOCUS NEXT", chord(key::tab)},
        {A::PrevPane, "Previous pane", g::workspace, "FOCUS PREV", chord(key::tab, shift)},
        {A::ToggleSidebar, "Toggle sidebar", g::workspace, "SIDEBAR", chord('s', ctrl | cmd)},
        {A::NextTheme, "Toggle dark/light", g::workspace, "THEME NEXT", chord('t', cmd | alt)},
        {A::SwapSidebarSide, "Swap sidebar side", g::workspace, "SIDEBAR SWAP", chord('s', cmd | alt)},
        {A::SplitRight, "Split right", g::workspace, "SPLIT RIGHT", chord('d', cmd)},
        {A::SplitDown, "Split down", g::workspace, "SPLIT DOWN", chord('d', cmd | shift)},
        {A::NewTab, "New chart tab", g::workspace, "NEW TAB CHART", chord('t', cmd)},
        {A::ClosePane, "Close pane", g::workspace, "CLOSE", chord('w', cmd)},
        {A::PopOut, "Pop out pane", g::workspace, "POP", chord('p', cmd | shift)},
        {A::SaveLayout, "Save workspace", g::layouts, "LAYOUT SAVE", chord('s', cmd)},
        {A::Settings, "Settings", g::workspace, "SETTINGS", chord(',', cmd)},
        {A::CommandPalette, "Command palette", g::workspace, "PALETTE", chord('k', cmd)},
        {A::NewChart, "New Chart pane", g::newPanels, "NEW CHART", chord('1', cmd)},
        {A::NewWatchlist, "New Watchlist pane", g::newPanels, "NEW WL", chord('2', cmd)},
        {A::NewNews, "New News pane", g::newPanels, "NEW NEWS", chord('3', cmd)},
        {A::NewOrderBook, "New Order book pane", g::newPanels, "NEW BOOK", chord('4', cmd)},
        {A::NewWorldMarkets, "New World markets pane", g::newPanels, "NEW WEI", chord('5', cmd)},
        {A::NewYieldCurve, "New Yield curve pane", g::newPanels, "NEW GC", chord('6', cmd)},
        {A::NewCongress, "New Congress pane", g::newPanels, "NEW CONG", chord('7', cmd)},
        {A::NewPoliticians, "New Politicians pane", g::newPanels, "NEW POL", chord('8', cmd)},
        {A::NewAlerts, "New Alerts pane", g::newPanels, "NEW ALRT", chord('9', cmd)},
        {A::NewSearch, "New Security search pane", g::newPanels, "NEW SECF", chord('0', cmd)},
        {A::NewOptions, "New Options pane", g::newPanels, "NEW OMON", chord('o', cmd | shift)},
        {A::DrawTrendline, "Draw trendline", g::chart, "TREND", chord('t', alt)},
        {A::DrawHorizontal, "Draw horizontal", g::chart, "HL", chord('h', alt)},
        {A::DrawVertical, "Draw vertical", g::chart, "VL", chord('v', alt)},
        {A::DrawFib, "Draw Fibonacci", g::chart, "FIB", chord('f', alt)},
        {A::ResetView, "Reset chart", g::chart, "RESET", chord('r', alt)},
        {A::LogScale, "Toggle log scale", g::chart, "LOG", chord('l', alt)},
        {A::Magnet, "Toggle magnet", g::chart, "MAGNET", chord('m', alt)},
        {A::Layout1, "Saved layout 1", g::layouts, "LAYOUT SLOT 1", chord('1', alt)},
        {A::Layout2, "Saved layout 2", g::layouts, "LAYOUT SLOT 2", chord('2', alt)},
        {A::Layout3, "Saved layout 3", g::layouts, "LAYOUT SLOT 3", chord('3', alt)},
        {A::Layout4, "Saved layout 4", g::layouts, "LAYOUT SLOT 4", chord('4', alt)},
        {A::Layout5, "Saved layout 5", g::layouts, "LAYOUT SLOT 5", chord('5', alt)},
        {A::Layout6, "Saved layout 6", g::layouts, "LAYOUT SLOT 6", chord('6', alt)},
        {A::Layout7, "Saved layout 7", g::layouts, "LAYOUT SLOT 7", chord('7', alt)},
        {A::Layout8, "Saved layout 8", g::layouts, "LAYOUT SLOT 8", chord('8', alt)},
        {A::Layout9, "Saved layout 9", g::layouts, "LAYOUT SLOT 9", chord('9', alt)},
        {A::FocusCommand, "Focus command input", g::workspace, "COMMAND", chord('l', cmd)},
    }};
}();

static_assert([] {
    for (std::size_t i = 0; i < actionCount; ++i)
        if (index(shortcutCatalogue[i].action) != i) return false;
    return true;
}());

constexpr const ShortcutRow& shortcutRow(Action action) { return shortcutCatalogue[index(action)]; }

} // namespace settings
