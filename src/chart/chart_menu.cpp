#include "chart/chart_menu.hpp"

#include "base/hash.hpp"
#include "json/write.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace chart::chart_menu {
namespace {

using chart::ChartType;
using chart::DrawTool;
using chart::State;

constexpr std::array<std::string_view, 4> typeLabels = {"Candles", "Bars", "Line", "Area"};
constexpr std::array<ChartType, 4> types = {ChartType::candles, ChartType::ohlc, ChartType::line,
                                            ChartType::area};
constexpr std::array<std::string_view, chart_studies::presetCount> studyLabels = {
    "SMA 20", "SMA 50", "EMA 20", "VWAP", "BB 20 2", "RSI 14", "MACD 12 26 9"};
constexpr std::array<std::string_view, 4> toolLabels = {"Trendline", "Horizontal line", "Vertical line",
                                                        "Fib retracement"};
constexpr std::array<DrawTool, 4> drawTools = {DrawTool::trend, DrawTool::horizontal, DrawTool::vertical,
                                               DrawTool::fib};

bool congressClass(SecurityClass c) { return c == SecurityClass::equity || c == SecurityClass::etf; }

void leaf(json::Writer& w, std::string_view label, std::int32_t index, std::optional<bool> checked = {}) {
    w.beginObject();
    w.member("label", label);
    w.key("index");
    w.integer(index);
    if (checked) {
        w.key("checked");
        w.boolean(*checked);
    }
    w.endObject();
}

void separator(json::Writer& w) {
    w.beginObject();
    w.member("label", "");
    w.key("separator");
    w.boolean(true);
    w.endObject();
}

void submenu(json::Writer& w, std::string_view label, auto&& children) {
    w.beginObject();
    w.member("label", label);
    w.key("children");
    w.beginArray();
    children();
    w.endArray();
    w.endObject();
}

} // namespace

std::string json(const State& state, SecurityClass securityClass) {
    const chart_studies::List studies = state.studyList();
    json::Writer w;
    w.beginArray();
    leaf(w, "Reset View", item::resetView);
    submenu(w, "Chart Type", [&] {
        for (std::size_t i = 0; i < types.size(); ++i)
            leaf(w, typeLabels[i], item::chartTypes + static_cast<std::int32_t>(i),
                 state.chartType == types[i]);
    });
    submenu(w, "Indicators", [&] {
        for (std::size_t i = 0; i < studyLabels.size(); ++i)
            leaf(w, studyLabels[i], item::studies + static_cast<std::int32_t>(i),
                 studies.contains(chart_studies::presets[i]));
        separator(w);
        leaf(w, "Remove All", item::removeStudies);
        separator(w);
        leaf(w, "Customize\u2026", item::customizeStudies);
    });
    submenu(w, "Draw", [&] {
        for (std::size_t i = 0; i < toolLabels.size(); ++i)
            leaf(w, toolLabels[i], item::tools + static_cast<std::int32_t>(i),
                 state.pendingTool == drawTools[i]);
        leaf(w, "Remove All Drawings", item::removeDrawings);
    });
    leaf(w, "Log Scale", item::logScale, state.logScale);
    leaf(w, "Magnet", item::magnet, state.magnet);
    leaf(w, "Volume", item::volume, state.showVolume);
    submenu(w, "Order flow", [&] {
        leaf(w, "Liquidity heatmap", item::heatmap, state.showHeatmap);
        leaf(w, "Executed volume profile", item::profile, state.showProfile);
        leaf(w, "Cumulative volume delta", item::delta, state.showDelta);
        leaf(w, "Footprint (sell \u00D7 buy)", item::footprint, state.showFootprint);
        separator(w);
        leaf(w, "Focus recent flow (1m)", item::recentFlow);
    });
    separator(w);
    leaf(w, "Add to Watchlist", item::addToWatchlist);
    if (congressClass(securityClass)) {
        leaf(w, "Congress Trade Markers", item::congressMarkers, state.showCongress);
        leaf(w, "Who in Congress Traded This\u2026", item::whoTraded);
    }
    w.endArray();
    return w.take();
}

std::uint64_t fingerprint(std::uint64_t pane, std::string_view symbol, std::string_view menuJson) {
    std::string bytes{symbol};
    bytes += menuJson;
    const std::uint64_t hash = base::wyhash(bytes, pane);
    return hash <= 1 ? 1 : hash;
}

Outcome action(State& state, const market::securities::Symbol& security, std::int32_t id) {
    Outcome outcome{.handled = true};
    const auto toggle = [](bool& flag) { flag = !flag; };
    if (id >= item::chartTypes && id < item::chartTypes + static_cast<std::int32_t>(types.size())) {
        state.chartType = types[static_cast<std::size_t>(id - item::chartTypes)];
    } else if (id >= item::studies && id < item::studies + static_cast<std::int32_t>(studyLabels.size())) {
        if (const Result<void> toggled =
                state.toggleStudy(chart_studies::presets[static_cast<std::size_t>(id - item::studies)]);
            !toggled)
            outcome.error = toggled.error();
    } else if (id >= item::tools && id < item::tools + static_cast<std::int32_t>(drawTools.size())) {
        state.pendingTool = drawTools[static_cast<std::size_t>(id - item::tools)];
        state.firstPoint.reset();
        state.press = {};
    } else {
        switch (id) {
        case item::resetView:
            state.reset();
            break;
        case item::removeStudies:
            state.clearStudies();
            break;
        case item::customizeStudies:
            outcome.followUp = FollowUp::studiesPrompt;
            break;
        case item::removeDrawings:
            state.drawings.clear();
            state.selection.reset();
            break;
        case item::logScale:
            toggle(state.logScale);
            break;
        case item::magnet:
            toggle(state.magnet);
            break;
        case item::volume:
            toggle(state.showVolume);
            break;
        case item::heatmap:
            toggle(state.showHeatmap);
            break;
        case item::profile:
            toggle(state.showProfile);
            break;
        case item::delta:
            toggle(state.showDelta);
            break;
        case item::footprint:
            toggle(state.showFootprint);
            break;
        case item::recentFlow:
            outcome.followUp = FollowUp::focusRecentFlow;
            break;
        case item::addToWatchlist:
            outcome.followUp = FollowUp::runText;
            outcome.text = "WATCH ADD " + std::string{security.key};
            break;
        case item::congressMarkers:
            if (!congressClass(security.securityClass)) {
                outcome.error = Error::CongressUnavailable;
            } else {
                toggle(state.showCongress);
            }
            break;
        case item::whoTraded:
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
