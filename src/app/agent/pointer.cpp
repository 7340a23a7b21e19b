#include "app/agent/pointer.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/live.hpp"
#include "app/agent/state.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/input/pointer.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "boundary/qiv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;
using ui::PointerKind;

// The events one agent pointer kind sends: the first, and a release after it for the presses.
struct PointerEvents {
    std::string_view kind;
    PointerKind first;
    std::optional<PointerKind> second;
    // The presses carry no movement.
    bool deltas;
};
constexpr std::array<PointerEvents, 9> pointerKinds = {{
    {"move", PointerKind::move, std::nullopt, true},
    {"leave", PointerKind::leave, std::nullopt, true},
    {"scroll", PointerKind::scroll, std::nullopt, true},
    {"zoom", PointerKind::scroll, std::nullopt, true},
    {"drag", PointerKind::drag, std::nullopt, true},
    {"down", PointerKind::press, std::nullopt, false},
    {"release", PointerKind::release, std::nullopt, true},
    {"click", PointerKind::press, PointerKind::release, false},
    {"reset", PointerKind::doubleClick, PointerKind::release, false},
}};

constexpr std::array<std::string_view, 7> sidebarKinds = {"click",  "down", "drag", "release",
                                                          "scroll", "move", "leave"};

// The tab strip above a group's pane body, layout units.
constexpr double tabStripHeight = 26;

const PointerEvents* eventsOf(std::string_view kind) {
    const auto found = std::ranges::find(pointerKinds, kind, &PointerEvents::kind);
    return found == pointerKinds.end() ? nullptr : &*found;
}

bool moves(std::string_view kind) { return kind == "move" || kind == "leave"; }

base::Result<ui::SurfaceId> sidebarSurface(App& app, std::string_view kind, double x, double y) {
    if (std::ranges::find(sidebarKinds, kind) == sidebarKinds.end())
        return fail(Error::UnsupportedSidebarPointerKind);
    const ui::Rect sidebar = render::layout(app, app.window.width, app.window.height)[ui::surface::sidebar];
    if (!app.view.sidebarVisible || !(sidebar.w > 0)) return fail(Error::SidebarNotVisible);
    const ui::ScrollbarDrag& drag = app.ui.scrollbars.drag;
    if ((kind == "drag" || kind == "release") && (!drag.active || drag.key.surface != ui::surface::sidebar))
        return fail(Error::NoScrollbarCapture);
    if ((kind == "click" || kind == "down") && !pointer::scrollbarHit(app, ui::surface::sidebar, x, y))
        return fail(Error::SidebarScrollbarRequired);
    const bool inside = x >= 0 && x < sidebar.w && y >= 0 && y < sidebar.h;
    const bool inWindow = sidebar.x >= 0 && sidebar.x + sidebar.w <= app.window.width;
    if (!inside || !inWindow) return fail(Error::CoordinateOutOfRange);
    return ui::surface::sidebar;
}

struct Target {
    ui::SurfaceId surface = ui::surface::workspace;
    double x = 0;
    double y = 0;
};

// Moves pane coordinates onto the surface that shows the pane: a popout window below its header,
// or the body of the workspace group whose active tab it is.
base::Result<Target> paneTarget(App& app, const workspace::Pane& pane, double x, double y) {
    const double s = app.ui.verticalScale;
    if (pane.floating) {
        const popouts::PopoutRecord* record = popouts::recordOfPane(app, pane.id);
        if (!record) return fail(Error::PaneNotVisible);
        return Target{record->surface, x, y + s * popouts::headerHeight};
    }
    const ui::Rect area = render::layout(app, app.window.width, app.window.height)[ui::surface::workspace];
    const workspace::Layout layout = TRY(workspace_draw::workspaceLayout(app, {0, 0, area.w, area.h / s}));
    for (const workspace::GroupFrame& group : layout.groups) {
        if (group.active != pane.id) continue;
        const double strip = std::clamp(group.frame.h - 2 / s, 0.0, tabStripHeight);
        return Target{ui::surface::workspace, x + group.frame.x + 1, y + s * (group.frame.y + 1 / s + strip)};
    }
    return fail(Error::PaneNotVisible);
}

} // namespace

base::Result<ui::SurfaceId> rpcPointerSurface(App& app, const json::Value& arguments, std::string_view kind,
                                              double x, double y) {
    if (!arguments.find("surface")) return ui::surface::workspace;
    if (arguments.find("pane_id")) return fail(Error::SurfacePaneExclusive);
    const double surface = TRY(jsonNumber(arguments, "surface"));
    if (surface == ui::surface::workspace) return ui::surface::workspace;
    if (surface != ui::surface::sidebar) return fail(Error::InvalidPointerSurface);
    return sidebarSurface(app, kind, x, y);
}

base::Result<void> rpcPointer(ui::SurfaceId surface, std::string_view kind, double x, double y, double dx,
                              double dy) {
    const PointerEvents* events = eventsOf(kind);
    if (!events) return fail(Error::InvalidPointerKind);
    if (!events->deltas) dx = dy = 0;
    qiv_pointer(surface, static_cast<std::int32_t>(events->first), x, y, dx, dy);
    if (events->second) qiv_pointer(surface, static_cast<std::int32_t>(*events->second), x, y, 0, 0);
    return {};
}

base::Result<const char*> rpcPointerMethod(App& app, const json::Value& arguments) {
    const std::string_view kind = TRY(jsonString(arguments, "kind"));
    const double x = TRY(jsonNumber(arguments, "x"));
    const double y = TRY(jsonNumber(arguments, "y"));
    const double dx = TRY(jsonNumber(arguments, "dx", 0.0));
    const double dy = TRY(jsonNumber(arguments, "dy", 0.0));
    for (const double value : {x, y, dx, dy})
        if (std::abs(value) > maxPointerCoordinate) return fail(Error::CoordinateOutOfRange);

    Target target{TRY(rpcPointerSurface(app, arguments, kind, x, y)), x, y};
    // An unknown kind is refused before the pane takes the focus.
    if (!eventsOf(kind)) return fail(Error::InvalidPointerKind);
    if (arguments.find("pane_id")) {
        if (!moves(kind)) TRY(rpcPane(app, arguments, Focus::move));
        const double id = TRY(jsonNumber(arguments, "pane_id"));
        if (id == static_cast<double>(workspace::settingsPaneId)) {
            if (!app.settingsWindow.open) return fail(Error::UnknownPane);
            target.surface = ui::surface::settingsWindow;
        } else {
            const workspace::Pane* pane = TRY(live::rpcExistingPane(app, arguments));
            target = TRY(paneTarget(app, *pane, x, y));
        }
    }
    TRY(rpcPointer(target.surface, kind, target.x, target.y, dx, dy));
    return stateReply(app);
}

} // namespace app::rpc
