#include "app/input/context_target.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "workspace/workspace_controller.hpp"

#include <cmath>

namespace app::context_target {
namespace {

// Focuses and binds the chart pane and records it as the menu's chart.
bool offer(App& app, workspace::Workspace& ws, workspace::PaneId pane) {
    pane_actions::syncFocused(app);
    if (!ws.focus(pane)) return false;
    app.settingsWindow.focused = false;
    pane_actions::bindFocused(app);
    app.charts.contextChart = pane;
    return true;
}

bool docked(App& app, workspace::Workspace& ws, double x, double y) {
    const render::SurfaceLayout surfaces = render::layout(app, app.window.width, app.window.height);
    const ui::Rect& area = surfaces[ui::surface::workspace];
    const base::Result<workspace::Layout> layout =
        workspace_draw::workspaceLayout(app, {0, 0, area.w, area.h / app.ui.verticalScale});
    if (!layout) {
        app.status.show(layout.error());
        return false;
    }
    const workspace::GroupFrame* group = workspace::workspace_controller::groupAt(*layout, x, y);
    if (!group || !(group->frame.w > 0) || !(group->frame.h > 0)) return false;
    const ui::Rect body = workspace::workspace_controller::contentRect(*group);
    const workspace::Pane* pane = ws.pane(group->active);
    if (!ui::insideOrOnEdge(body, x, y) || !pane || pane->kind != workspace::PaneKind::chart) return false;
    const chart_pane::PaneChart* chart = chart_pane::bind(app, *pane);
    if (!chart || !chart->state.contextAt(x - body.x, y - body.y)) return false;
    return offer(app, ws, pane->id);
}

bool floating(App& app, workspace::Workspace& ws, ui::SurfaceId surface, double x, double y) {
    const popouts::PopoutRecord* record = popouts::recordOf(app, surface);
    const workspace::Pane* pane = record ? ws.pane(record->pane) : nullptr;
    if (!pane || !pane->floating || pane->kind != workspace::PaneKind::chart) return false;
    const chart_pane::PaneChart* chart = chart_pane::find(app, pane->id);
    if (!chart) return false;
    const chart::chart::State& state = chart->state;
    const double bodyY = y - popouts::headerHeight;
    if (state.pendingTool != chart::chart::DrawTool::none || !(state.plotWidth > 0) ||
        !(state.plotHeight > 0))
        return false;
    if (x < chart::chart::plotLeft || x > chart::chart::plotLeft + state.plotWidth ||
        bodyY < state.topInset || bodyY > state.topInset + state.plotHeight)
        return false;
    return offer(app, ws, pane->id);
}

} // namespace

bool query(App& app, ui::SurfaceId surface, double x, double y) {
    pane_actions::syncFocused(app);
    app.charts.contextChart.reset();
    workspace::Workspace* ws = pane_actions::current(app);
    const double scale = app.ui.verticalScale;
    if (!ws || !std::isfinite(x) || !std::isfinite(y) || !(scale > 0)) return false;
    if (surface == ui::surface::workspace) return docked(app, *ws, x, y / scale);
    if (surface >= ui::surface::firstPopout && surface != ui::surface::settingsWindow)
        return floating(app, *ws, surface, x, y / scale);
    return false;
}

} // namespace app::context_target
