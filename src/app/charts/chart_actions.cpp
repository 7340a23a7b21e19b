#include "app/charts/chart_actions.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/commands/commands.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "chart/chart.hpp"
#include "chart/chart_menu.hpp"
#include "ui/draw.hpp"

#include <array>
#include <string>

namespace app::chart_actions {
namespace {

using action_range::ChartView;
using chart::chart::ChartType;
using chart::chart::State;
using chart::chart_menu::FollowUp;
namespace presets = chart::chart_studies;

constexpr double zoomInFactor = 1.25;
constexpr double zoomOutFactor = 0.8;

// The presets 200 to 204 toggle: SMA 20, EMA 20, BB 20 2, RSI 14, MACD 12 26 9.
constexpr std::array<std::size_t, 5> viewStudies = {0, 2, 4, 5, 6};

// "Focus recent flow (1m)": the last 20 one-minute bars of the 1D range.
constexpr std::uint8_t recentFlowRange = 0;
constexpr auto recentFlowInterval = market::market_types::Timeframe::m1;

State* boundState(App& app) {
    chart_pane::PaneChart* chart = chart_pane::boundChart(app);
    return chart ? &chart->state : nullptr;
}

base::Result<void> focusRecentFlow(App& app) {
    app.view.interval = recentFlowInterval;
    app.view.range = recentFlowRange;
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    const std::optional<ui::PaneId> pane = app.panes.bound.pane;
    State* state = boundState(app);
    if (!pane || !state) return {};
    state->fitAll = false;
    state->rangeFit.reset();
    state->initialFitPending = true;
    state->initialBarCount = chart::chart::jumpBars;
    TRY(chart_pane::requestHistory(app, *pane));
    pane_actions::bindFocused(app);
    return {};
}

} // namespace

std::optional<base::Result<void>> menuItem(App& app, ui::ActionId local) {
    if (!actions::range::chartMenuLow.contains(local) && !actions::range::chartMenuHigh.contains(local))
        return std::nullopt;
    if (app.panes.bound.panel != pane_actions::BoundPanel::chart) return std::nullopt;
    const std::optional<chart::chart_menu::ChartMenuResult> outcome = chart_pane::menuAction(app, local);
    if (!outcome) return std::nullopt;
    if (outcome->error != base::Error::none) return base::fail(outcome->error);
    switch (outcome->followUp) {
    case FollowUp::none:
        return base::Result<void>{};
    case FollowUp::runText:
        return commands::execute(app, outcome->text);
    case FollowUp::studiesPrompt: {
        const std::optional<ui::PaneId> pane = app.panes.bound.pane;
        actions::dispatch(app, pane ? ui::draw::paneAction(*pane, action_range::id(ChartView::studies))
                                    : action_range::id(ChartView::studies));
        return base::Result<void>{};
    }
    case FollowUp::focusRecentFlow:
        return focusRecentFlow(app);
    }
    return base::Result<void>{};
}

std::optional<base::Result<void>> viewAction(App& app, ui::ActionId local) {
    if (!actions::range::chartView.contains(local) || local == action_range::id(ChartView::refresh))
        return std::nullopt;
    if (local == action_range::id(ChartView::studies)) return studiesPrompt(app);
    State* state = boundState(app);
    if (!state) return base::Result<void>{};
    if (action_range::ids(ChartView::firstChartType, ChartView::lastChartType).contains(local)) {
        state->chartType = static_cast<ChartType>(local - action_range::id(ChartView::firstChartType));
    } else if (action_range::ids(ChartView::firstStudy, ChartView::lastStudy).contains(local)) {
        return state->toggleStudy(presets::presets[viewStudies[static_cast<std::size_t>(
            local - action_range::id(ChartView::firstStudy))]]);
    } else {
        switch (local) {
        case action_range::id(ChartView::reset):
            state->reset();
            break;
        case action_range::id(ChartView::zoomIn):
            state->zoom(zoomInFactor);
            break;
        case action_range::id(ChartView::zoomOut):
            state->zoom(zoomOutFactor);
            break;
        case action_range::id(ChartView::logScale):
            state->logScale = !state->logScale;
            break;
        case action_range::id(ChartView::volume):
            state->showVolume = !state->showVolume;
            break;
        default:
            app.status.set(actions::unknownAction, true);
            break;
        }
    }
    return base::Result<void>{};
}

base::Result<void> studiesPrompt(App& app) {
    State* state = boundState(app);
    if (!state) return {};
    const std::string current = state->studyList().format().value_or(std::string{});
    std::string answer(studiesAnswerBytes, '\0');
    if (kesto_prompt(studiesPromptTitle, current.c_str(), answer.data(), answer.size()) != 1) return {};
    answer.resize(answer.find('\0') == std::string::npos ? answer.size() : answer.find('\0'));
    const presets::List studies = TRY(presets::parseList(answer));
    // The prompt ran the event loop: the chart is looked up again.
    state = boundState(app);
    if (!state) return {};
    return state->setStudies(studies.items());
}

} // namespace app::chart_actions
