#include "app/charts/chart_commands.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "base/ascii.hpp"
#include "chart/chart.hpp"

namespace app::chart_commands {
namespace {

using base::Error;
using base::fail;
using base::ascii::equalsIgnoringCase;
using base::ascii::startsWithIgnoringCase;
using chart::chart::ChartType;
using chart::chart::DrawTool;
using chart::chart::State;
using command::Function;

// The chart functions run on a bound chart pane; without one (no workspace) they change nothing.
State* boundState(App& app) {
    chart_pane::PaneChart* chart = chart_pane::boundChart(app);
    return chart ? &chart->state : nullptr;
}

constexpr std::string_view drawingsWord = "draw";
constexpr std::size_t minDrawingsWord = 4;
constexpr std::string_view offWord = "OFF";

} // namespace

base::Result<void> chartType(App& app, const ParsedCommand& command) {
    State* state = boundState(app);
    if (!state) return {};
    switch (command.function) {
    case Function::candles:
        state->chartType = ChartType::candles;
        break;
    case Function::ohlc:
        state->chartType = ChartType::ohlc;
        break;
    case Function::line:
        state->chartType = ChartType::line;
        break;
    default:
        state->chartType = ChartType::area;
        break;
    }
    return {};
}

base::Result<void> study(App& app, const ParsedCommand& command) {
    State* state = boundState(app);
    if (!state) return {};
    const chart::chart_studies::Spec spec =
        TRY(chart::chart_studies::parse(command::tagName(command.function), command.args));
    return state->toggleStudy(spec);
}

base::Result<void> flag(App& app, const ParsedCommand& command) {
    State* state = boundState(app);
    if (!state) return {};
    bool* flag = nullptr;
    switch (command.function) {
    case Function::volume:
        flag = &state->showVolume;
        break;
    case Function::heatmap:
        flag = &state->showHeatmap;
        break;
    case Function::vprofile:
        flag = &state->showProfile;
        break;
    case Function::delta:
        flag = &state->showDelta;
        break;
    case Function::log:
        flag = &state->logScale;
        break;
    case Function::magnet:
        flag = &state->magnet;
        break;
    default:
        flag = &state->showFootprint;
        break;
    }
    *flag = !*flag;
    return {};
}

base::Result<void> clear(App& app, const ParsedCommand& command) {
    State* state = boundState(app);
    if (!state) return {};
    if (command.args.size() >= minDrawingsWord && startsWithIgnoringCase(command.args, drawingsWord)) {
        state->drawings.clear();
        state->selection.reset();
    } else {
        state->clearStudies();
    }
    return {};
}

base::Result<void> compare(App& app, const ParsedCommand& command) {
    const std::optional<ui::PaneId> pane = app.panes.bound.pane;
    if (!pane || !chart_pane::boundChart(app)) return {};
    const std::string_view args = command::trim(command.args);
    if (args.empty() || equalsIgnoringCase(args, offWord) ||
        equalsIgnoringCase(args, chart_pane::noComparison))
        return chart_pane::setComparison(app, *pane, {});
    const std::string normalised = TRY(command::normalize(args));
    const ParsedCommand other = TRY(command::parseAndRegister(app.registry, normalised));
    if (!other.security || !other.args.empty() || other.function != Function::chart)
        return fail(Error::UnknownComparison);
    TRY(security_lookup::ensureSlots(app));
    return chart_pane::setComparison(app, *pane, app.registry.record(*other.security).key);
}

base::Result<void> tool(App& app, const ParsedCommand& command) {
    State* state = boundState(app);
    if (!state) return {};
    switch (command.function) {
    case Function::trend:
        state->pendingTool = DrawTool::trend;
        break;
    case Function::horizontal:
        state->pendingTool = DrawTool::horizontal;
        break;
    case Function::vertical:
        state->pendingTool = DrawTool::vertical;
        break;
    default:
        state->pendingTool = DrawTool::fib;
        break;
    }
    state->firstPoint.reset();
    state->press = {};
    return {};
}

base::Result<void> deleteDrawing(App& app, const ParsedCommand&) {
    if (State* state = boundState(app)) state->deleteSelected();
    return {};
}

base::Result<void> escape(App& app, const ParsedCommand&) {
    if (app.panes.bound.panel != pane_actions::BoundPanel::chart) return {};
    State* state = boundState(app);
    if (!state) return {};
    state->pendingTool = DrawTool::none;
    state->firstPoint.reset();
    state->press = {};
    state->selection.reset();
    return {};
}

base::Result<void> fit(App& app, const ParsedCommand&) {
    if (State* state = boundState(app)) state->reset();
    return {};
}

} // namespace app::chart_commands
