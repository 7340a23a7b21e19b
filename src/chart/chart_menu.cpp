#include "chart/chart_menu.hpp"

#include "base/hash.hpp"
#include "chart/chart_legend.hpp"
#include "ui/menu_tree.hpp"

#include <array>
#include <string_view>

namespace chart::chart_menu {
namespace {

using action_range::ChartFlowMenu;
using action_range::ChartMenu;
using chart::ChartType;
using chart::DrawTool;
using chart::State;

constexpr std::array<ChartType, 4> types = {ChartType::candles, ChartType::ohlc, ChartType::line,
                                            ChartType::area};
constexpr std::array<std::string_view, chart_studies::presetCount> studyLabels = {
    "SMA 20", "SMA 50", "EMA 20", "VWAP", "BB 20 2", "RSI 14", "MACD 12 26 9"};
constexpr std::array<std::string_view, 4> toolLabels = {"Trendline", "Horizontal line", "Vertical line",
                                                        "Fib retracement"};
constexpr std::array<DrawTool, 4> drawTools = {DrawTool::trend, DrawTool::horizontal, DrawTool::vertical,
                                               DrawTool::fib};

bool congressClass(SecurityClass c) { return c == SecurityClass::equity || c == SecurityClass::etf; }

} // namespace

std::string json(const State& state, SecurityClass securityClass) {
    const chart_studies::List studies = state.studyList();
    ui::menu_tree::Writer w;
    w.item("Reset View", action_range::id(ChartMenu::resetView));
    w.submenu("Chart Type", [&] {
        for (std::size_t i = 0; i < types.size(); ++i)
            w.item(chart_legend::typeLabels[i],
                   action_range::id(ChartMenu::chartTypes) + static_cast<std::int32_t>(i),
                   state.chartType == types[i]);
    });
    w.submenu("Indicators", [&] {
        for (std::size_t i = 0; i < studyLabels.size(); ++i)
            w.item(studyLabels[i], action_range::id(ChartMenu::studies) + static_cast<std::int32_t>(i),
                   studies.contains(chart_studies::presets[i]));
        w.separator();
        w.item("Remove All", action_range::id(ChartMenu::removeStudies));
        w.separator();
        w.item("Customize\u2026", action_range::id(ChartMenu::customizeStudies));
    });
    w.submenu("Draw", [&] {
        for (std::size_t i = 0; i < toolLabels.size(); ++i)
            w.item(toolLabels[i], action_range::id(ChartMenu::tools) + static_cast<std::int32_t>(i),
                   state.pendingTool == drawTools[i]);
        w.item("Remove All Drawings", action_range::id(ChartMenu::removeDrawings));
    });
    w.item("Log Scale", action_range::id(ChartMenu::logScale), state.logScale);
    w.item("Magnet", action_range::id(ChartMenu::magnet), state.magnet);
    w.item("Volume", action_range::id(ChartMenu::volume), state.showVolume);
    w.submenu("Order flow", [&] {
        w.item("Liquidity heatmap", action_range::id(ChartFlowMenu::heatmap), state.showHeatmap);
        w.item("Executed volume profile", action_range::id(ChartFlowMenu::profile), state.showProfile);
        w.item("Cumulative volume delta", action_range::id(ChartFlowMenu::delta), state.showDelta);
        w.item("Footprint (sell \u00D7 buy)", action_range::id(ChartFlowMenu::footprint),
               state.showFootprint);
        w.separator();
        w.item("Focus recent flow (1m)", action_range::id(ChartFlowMenu::recentFlow));
    });
    w.separator();
    w.item("Add to Watchlist", action_range::id(ChartMenu::addToWatchlist));
    if (congressClass(securityClass)) {
        w.item("Congress Trade Markers", action_range::id(ChartMenu::congressMarkers), state.showCongress);
        w.item("Who in Congress Traded This\u2026", action_range::id(ChartMenu::whoTraded));
    }
    return w.take();
}

std::uint64_t fingerprint(std::uint64_t pane, std::string_view symbol, std::string_view menuJson) {
    std::string bytes{symbol};
    bytes += menuJson;
    const std::uint64_t hash = base::wyhash(bytes, pane);
    return hash <= 1 ? 1 : hash;
}

ChartMenuResult action(State& state, const market::securities::Symbol& security, std::int32_t id) {
    ChartMenuResult outcome{.handled = true};
    const auto toggle = [](bool& flag) { flag = !flag; };
    if (id >= action_range::id(ChartMenu::chartTypes) &&
        id < action_range::id(ChartMenu::chartTypes) + static_cast<std::int32_t>(types.size())) {
        state.chartType = types[static_cast<std::size_t>(id - action_range::id(ChartMenu::chartTypes))];
    } else if (id >= action_range::id(ChartMenu::studies) &&
               id < action_range::id(ChartMenu::studies) + static_cast<std::int32_t>(studyLabels.size())) {
        if (const Result<void> toggled = state.toggleStudy(
                chart_studies::presets[static_cast<std::size_t>(id - action_range::id(ChartMenu::studies))]);
            !toggled)
            outcome.error = toggled.error();
    } else if (id >= action_range::id(ChartMenu::tools) &&
               id < action_range::id(ChartMenu::tools) + static_cast<std::int32_t>(drawTools.size())) {
        state.pendingTool = drawTools[static_cast<std::size_t>(id - action_range::id(ChartMenu::tools))];
        state.firstPoint.reset();
        state.press = {};
    } else {
        switch (id) {
        case action_range::id(ChartMenu::resetView):
            state.reset();
            break;
        case action_range::id(ChartMenu::removeStudies):
            state.clearStudies();
            break;
        case action_range::id(ChartMenu::customizeStudies):
            outcome.followUp = FollowUp::studiesPrompt;
            break;
        case action_range::id(ChartMenu::removeDrawings):
            state.drawings.clear();
            state.selection.reset();
            break;
        case action_range::id(ChartMenu::logScale):
            toggle(state.logScale);
            break;
        case action_range::id(ChartMenu::magnet):
            toggle(state.magnet);
            break;
        case action_range::id(ChartMenu::volume):
            toggle(state.showVolume);
            break;
        case action_range::id(ChartFlowMenu::heatmap):
            toggle(state.showHeatmap);
            break;
        case action_range::id(ChartFlowMenu::profile):
            toggle(state.showProfile);
            break;
        case action_range::id(ChartFlowMenu::delta):
            toggle(state.showDelta);
            break;
        case action_range::id(ChartFlowMenu::footprint):
            toggle(state.showFootprint);
            break;
        case action_range::id(ChartFlowMenu::recentFlow):
            outcome.followUp = FollowUp::focusRecentFlow;
            break;
        case action_range::id(ChartMenu::addToWatchlist):
            outcome.followUp = FollowUp::runText;
            outcome.text = "WATCH ADD " + std::string{security.key};
            break;
        case action_range::id(ChartMenu::congressMarkers):
            if (!congressClass(security.securityClass)) {
                outcome.error = Error::CongressUnavailable;
            } else {
                toggle(state.showCongress);
            }
            break;
        case action_range::id(ChartMenu::whoTraded):
            if (!congressClass(security.securityClass)) {
                outcome.error = Error::CongressUnavailable;
            } else {
                outcome.followUp = FollowUp::runText;
                outcome.text = std::string{security.key} + " CONG";
            }
            break;
        default:
            return {};
        }
    }
    if (outcome.text.size() >= maxCommandBytes) {
        outcome.text.clear();
        outcome.followUp = FollowUp::none;
        outcome.error = Error::NoSpaceLeft;
    }
    return outcome;
}

} // namespace chart::chart_menu
