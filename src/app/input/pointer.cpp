#include "app/input/pointer.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/disclosures/panes.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/markets/live_markets.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/markets/trade_tape.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/shell/render.hpp"
#include "app/window/help_pane.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "boundary/kesto.h"
#include "workspace/workspace_controller.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace app::pointer {
namespace {

using ui::Cursor;
using ui::PointerKind;
using ui::ScrollbarKind;
using workspace::PaneKind;
using Panel = pane_actions::BoundPanel;

constexpr double pinchLow = -0.9;
constexpr double pinchHigh = 10;
constexpr double pinchScale = 0.025;

using ui::inside;

void setCursor(ui::SurfaceId surface, Cursor cursor) {
    kesto_set_cursor(surface, static_cast<std::int32_t>(cursor));
}

// Which panes may own a scrollbar of a kind.
bool kindMatches(ScrollbarKind kind, const workspace::Pane& pane) {
    switch (kind) {
    case ScrollbarKind::watchlist:
        return pane.kind == PaneKind::watchlist;
    case ScrollbarKind::market:
        return pane.kind == PaneKind::curve || pane.kind == PaneKind::news;
    case ScrollbarKind::congressVertical:
    case ScrollbarKind::congressHorizontal:
        return pane.kind == PaneKind::congress || pane.kind == PaneKind::ticker ||
               pane.kind == PaneKind::profile || pane.kind == PaneKind::politicians ||
               pane.kind == PaneKind::alerts;
    case ScrollbarKind::help:
        return pane.kind == PaneKind::help;
    case ScrollbarKind::settings:
        return pane.kind == PaneKind::settings && pane.query != "layouts";
    case ScrollbarKind::layouts:
        return pane.kind == PaneKind::settings && pane.query == "layouts";
    case ScrollbarKind::cryptoTicket:
        switch (pane.kind) {
        case PaneKind::markets:
        case PaneKind::book:
        case PaneKind::options:
        case PaneKind::portfolio:
        case PaneKind::tape:
        case PaneKind::heatmap:
        case PaneKind::radar:
        case PaneKind::funding:
        case PaneKind::volatility:
            return true;
        default:
            return false;
        }
    case ScrollbarKind::markets:
    case ScrollbarKind::sidebar:
        return false;
    }
    return false;
}

// Start and length along the track, and the pointer's coordinate along it.
struct Along {
    double start, length, at;
};
Along along(const ui::Rect& track, ui::Axis axis, double x, double y) {
    return axis == ui::Axis::horizontal ? Along{track.x, track.w, x} : Along{track.y, track.h, y};
}

void storeScrollValue(App& app, const ui::ScrollbarKey& key, double value, bool press) {
    if (key.owner == 0) {
        if (key.kind == ScrollbarKind::sidebar) app.sidebar.offset = value;
        if (key.kind == ScrollbarKind::watchlist)
            app.marketPanes.sidePanel.offset = static_cast<std::uint64_t>(value);
        return;
    }
    if (key.owner == workspace::settingsPaneId) {
        if (!app.settingsWindow.open) return;
    } else if (!pane_actions::current(app) || !pane_actions::current(app)->pane(key.owner)) {
        return;
    }
    pane_actions::syncFocused(app);
    if (press) {
        if (key.owner == workspace::settingsPaneId) {
            app.settingsWindow.focused = true;
            pane_actions::syncFocused(app);
            pane_actions::bindFocused(app);
        } else if (pane_actions::current(app)->focus(key.owner)) {
            app.settingsWindow.focused = false;
            pane_actions::followFocusedCrypto(app);
        }
    }
    workspace::Pane* pane = pane_actions::paneForId(app, key.owner);
    if (!pane) return;
    pane_actions::bindPane(app, *pane);
    switch (key.kind) {
    case ScrollbarKind::watchlist:
    case ScrollbarKind::help:
    case ScrollbarKind::settings:
        app.panes.bound.listOffset = static_cast<std::uint64_t>(value);
        break;
    case ScrollbarKind::cryptoTicket:
        // A live tape would move under the thumb: it pauses first.
        if (pane->kind == PaneKind::tape) panes::trade_tape::pause(app);
        app.panes.bound.listOffset = static_cast<std::uint64_t>(value);
        break;
    case ScrollbarKind::layouts:
        app.layouts.layout_browser.offset = value;
        break;
    case ScrollbarKind::market:
        monitor_panes::scrollTo(app, value);
        break;
    case ScrollbarKind::congressVertical:
    case ScrollbarKind::congressHorizontal:
        congress_ui::scrollTo(app, key.kind == ScrollbarKind::congressVertical, value);
        break;
    default:
        // The market and congress views keep their own offsets once they exist.
        break;
    }
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    if (press) pane_actions::followFocusedCrypto(app);
}

// Step 3 of routing: true when the event went to a scrollbar and nowhere else.
bool scrollbarEvent(App& app, ui::SurfaceId surface, PointerKind kind, double x, double y) {
    ui::Scrollbars& bars = app.ui.scrollbars;
    ui::ScrollbarDrag& drag = bars.drag;
    if (!std::isfinite(x + y)) {
        bars.endDrag();
        return false;
    }
    const bool press = kind == PointerKind::press;
    if (press) {
        bars.endDrag();
        for (const auto& r : std::views::reverse(bars.regions)) {
            if (!r.seen || r.surface != surface || !inside(r.track, x, y)) continue;
            const Along a = along(r.track, r.axis, x, y);
            const double fraction = r.maximum > 0 ? std::clamp(r.offset / r.maximum, 0.0, 1.0) : 0.0;
            const double lead = a.start + fraction * std::max(a.length - r.thumb, 0.0);
            const double grab = a.at >= lead && a.at < lead + r.thumb ? a.at - lead : r.thumb / 2;
            drag = {true, r.key(), r.track, r.offset, r.maximum, r.thumb, r.axis, grab};
            break;
        }
        if (!drag.active) return false;
    } else if (!drag.active || (kind != PointerKind::drag && kind != PointerKind::release)) {
        return false;
    }

    if (surface != drag.key.surface) {
        bars.endDrag();
    } else {
        const auto region =
            std::find_if(bars.regions.begin(), bars.regions.end(),
                         [&](const ui::ScrollbarRegion& r) { return r.seen && r.key() == drag.key; });
        if (region == bars.regions.end()) {
            bars.endDrag();
        } else {
            const Along a = along(region->track, region->axis, x, y);
            const double travel = a.length - region->thumb;
            // A thumb that fills its track has nowhere to go; the offset stays.
            if (travel > 0) {
                const double value =
                    region->maximum * std::clamp((a.at - a.start - drag.grab) / travel, 0.0, 1.0);
                const ui::ScrollbarKey key = drag.key;
                if (kind == PointerKind::release) bars.endDrag();
                storeScrollValue(app, key, value, press);
            } else if (kind == PointerKind::release) {
                bars.endDrag();
            }
        }
    }
    panes::watchlist_panel::clearChartHover(app);
    app.panes.controller.cancel();
    if (kind == PointerKind::release) persistence::savePreferences(app);
    setCursor(surface, Cursor::arrow);
    kesto_redraw();
    return true;
}

void sidebarScroll(App& app, double dy) {
    workspace::sidebar_ui::State& sidebar = app.sidebar;
    sidebar.offset = std::clamp(sidebar.offset - dy, 0.0, std::max(sidebar.content - sidebar.visible, 0.0));
    kesto_redraw();
}

// How a kind of pane takes the wheel over its body, with the pane bound. Wheel deltas are applied
// reversed: a positive dy moves the content down, towards its top.
struct PaneWheel {
    bool (*takes)(const workspace::Pane& pane);
    void (*scroll)(App& app, const workspace::Pane& pane, const ui::Rect& body, double dx, double dy);
};

bool scrollsAsCryptoPane(const workspace::Pane& pane) {
    return pane.kind == PaneKind::markets || pane.kind == PaneKind::options ||
           pane.kind == PaneKind::portfolio || pane.kind == PaneKind::volatility;
}

void moveListOffset(App& app, double dy) {
    const double moved = std::max(static_cast<double>(app.panes.bound.listOffset) - dy, 0.0);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(moved);
}

constexpr PaneWheel paneWheels[] = {
    {scrollsAsCryptoPane, [](App& app, const workspace::Pane& pane, const ui::Rect& body, double,
                             double dy) { crypto::crypto_ui::wheel(app, pane, body.h, -dy); }},
    {[](const workspace::Pane& pane) { return congress_ui::isCongressKind(pane.kind); },
     [](App& app, const workspace::Pane&, const ui::Rect&, double dx, double dy) {
         congress_ui::scrollBy(app, -dx, -dy);
     }},
    {monitor_panes::isMonitorPane, [](App& app, const workspace::Pane&, const ui::Rect&, double,
                                      double dy) { monitor_panes::scroll(app, -dy); }},
    {panes::live_markets::isLiveMarketsPane,
     [](App& app, const workspace::Pane&, const ui::Rect&, double, double dy) { moveListOffset(app, dy); }},
    {[](const workspace::Pane& pane) { return pane.kind == PaneKind::tape; },
     [](App& app, const workspace::Pane&, const ui::Rect& body, double, double dy) {
         panes::trade_tape::scroll(app, dy, body.h);
     }},
};

// A wheel over the body of the bound pane in a popout window, body size in layout units; wheel
// deltas are applied as over the same pane docked.
void popoutWheel(App& app, const workspace::Pane& pane, double height, double dx, double dy) {
    if (pane.kind == PaneKind::help) {
        moveListOffset(app, dy);
        return;
    }
    const auto wheel = std::ranges::find_if(paneWheels, [&](const PaneWheel& w) { return w.takes(pane); });
    if (wheel != std::end(paneWheels)) wheel->scroll(app, pane, {0, 0, 0, height}, dx, dy);
}

void popoutEvent(App& app, ui::SurfaceId surface, PointerKind kind, double x, double y, double dx,
                 double dy) {
    const popouts::PopoutRecord* record = popouts::recordOf(app, surface);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!record || !ws) return;
    const workspace::Pane* pane = ws->pane(record->pane);
    if (!pane || !pane->floating) return;
    pane_actions::syncFocused(app);
    if (kind == PointerKind::press) ws->focus(pane->id);
    pane_actions::bindPane(app, *pane);
    if (pane->kind == PaneKind::watchlist && kind >= PointerKind::move && kind <= PointerKind::scroll) {
        panes::watchlist_panel::clearChartHover(app);
        const double bodyHeight =
            std::max(record->height / app.ui.verticalScale - popouts::headerHeight, 1.0);
        market::watchlist_ui::pointer(app.marketPanes.watchlistHover, pane->id,
                                      static_cast<std::int32_t>(kind), app.panes.bound.listOffset,
                                      app.watchlist.items().size(), x, y - popouts::headerHeight, dy,
                                      record->width, bodyHeight);
        pane_actions::syncFocused(app);
        pane_actions::bindFocused(app);
        kesto_redraw();
        setCursor(surface, Cursor::arrow);
        return;
    }
    if (kind == PointerKind::scroll && pane->kind != PaneKind::chart)
        popoutWheel(app, *pane, std::max(record->height / app.ui.verticalScale - popouts::headerHeight, 1.0),
                    dx, dy);
    pane_actions::syncFocused(app);
    if (kind == PointerKind::press) {
        pane_actions::activateFocused(app);
    } else {
        pane_actions::bindFocused(app);
    }
    if (kind == PointerKind::release) persistence::savePreferences(app);
    // A floating chart takes the pointer below the window's header, in its body's points; over the
    // header it has left the chart, and only a release still ends what a press began.
    if (pane->kind == PaneKind::chart) {
        if (kind == PointerKind::release || (kind != PointerKind::leave && y >= popouts::headerHeight)) {
            chart_pane::pointer(app, *pane, surface, static_cast<ui::PointerKind>(kind), x,
                                y - popouts::headerHeight, dx, dy);
            return;
        }
        chart_pane::pointer(app, *pane, surface, ui::PointerKind::leave, 0, 0, 0, 0);
        setCursor(surface, Cursor::arrow);
        return;
    }
    kesto_redraw();
    setCursor(surface, Cursor::arrow);
}

// The workspace's group layout for the main window as it is now, layout units.
base::Result<workspace::Layout> mainLayout(App& app) {
    const render::SurfaceLayout surfaces = render::layout(app, app.window.width, app.window.height);
    const ui::Rect& area = surfaces[ui::surface::workspace];
    return workspace_draw::workspaceLayout(app, {0, 0, area.w, area.h / app.ui.verticalScale});
}

// The wheel over a pane's body scrolls that pane; false when the point is over no body or the pane
// does not scroll this way.
bool scrollPane(App& app, const workspace::Layout& layout, double x, double y, double dx, double dy) {
    if (dx == 0 && dy == 0) return false;
    const workspace::GroupFrame* group = workspace::workspace_controller::groupAt(layout, x, y);
    if (!group) return false;
    const ui::Rect body = workspace::workspace_controller::contentRect(*group);
    const workspace::Pane* found = pane_actions::paneForId(app, group->active);
    if (!found || !inside(body, x, y)) return false;
    const auto wheel = std::ranges::find_if(paneWheels, [&](const PaneWheel& w) { return w.takes(*found); });
    if (wheel == std::end(paneWheels)) return false;
    // Binding writes panes back into the workspace, so the pane is held as a copy across it.
    const workspace::Pane pane = *found;
    pane_actions::syncFocused(app);
    pane_actions::bindPane(app, pane);
    wheel->scroll(app, pane, body, dx, dy);
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    return true;
}

// The side watchlist panel: its list is as tall as the workspace below the header, layout units.
void watchlistPanelEvent(App& app, PointerKind kind, double x, double y, double dy) {
    double header = 38;
    double inset = 76;
    kesto_chrome_metrics(&header, &inset);
    const double s = app.ui.verticalScale;
    const double r = render::pad(s);
    const double height =
        std::max(app.window.height - header - r - render::statusStripHeight - r / 2, 0.0) / s;
    market::watchlist_ui::pointer(app.marketPanes.watchlistHover, market::watchlist_ui::sidePanel,
                                  static_cast<std::int32_t>(kind), app.marketPanes.sidePanel.offset,
                                  app.watchlist.items().size(), x, y, dy, 0, height);
    panes::watchlist_panel::clearChartHover(app);
    kesto_redraw();
}

// A move or wheel over the body of a watchlist pane: its hovered row and its own offset.
bool watchlistPaneEvent(App& app, workspace::Workspace& ws, const workspace::Layout& layout, PointerKind kind,
                        double x, double y, double dy) {
    if (app.panes.controller.gestureInProgress() ||
        (kind != PointerKind::move && kind != PointerKind::scroll))
        return false;
    const workspace::GroupFrame* group = workspace::workspace_controller::groupAt(layout, x, y);
    workspace::Pane* pane = group ? ws.pane(group->active) : nullptr;
    if (!pane || pane->kind != PaneKind::watchlist) return false;
    const ui::Rect body = workspace::workspace_controller::contentRect(*group);
    if (!(body.w > 0) || !(body.h > 0) || !inside(body, x, y)) return false;
    panes::watchlist_panel::clearChartHover(app);
    market::watchlist_ui::pointer(app.marketPanes.watchlistHover, pane->id, static_cast<std::int32_t>(kind),
                                  pane->scroll, app.watchlist.items().size(), x - body.x, y - body.y, dy,
                                  body.w, body.h);
    if (app.panes.bound.pane == pane->id) app.panes.bound.listOffset = pane->scroll;
    pane_actions::bindFocused(app);
    kesto_redraw();
    setCursor(ui::surface::workspace, app.panes.controller.cursor(layout, x, y));
    return true;
}

void workspaceEvent(App& app, PointerKind kind, double x, double y, double dx, double dy) {
    pane_actions::syncFocused(app);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) {
        kesto_redraw();
        return;
    }
    const base::Result<workspace::Layout> layout = mainLayout(app);
    if (!layout) {
        app.status.show(layout.error());
        return;
    }
    if (watchlistPaneEvent(app, *ws, *layout, kind, x, y, dy)) return;
    if (kind == PointerKind::scroll && help_pane::wheel(app, *layout, x, y, dy)) return;
    workspace::workspace_controller::Controller& controller = app.panes.controller;
    const bool wasResizing = controller.resizing();
    const workspace::workspace_controller::ControllerOutcome outcome =
        controller.event(*ws, *layout, kind, x, y, dx, dy);
    if (controller.resizing() && !wasResizing) app.dockMotion.settle();
    const Cursor cursor = kind == PointerKind::leave ? Cursor::arrow : controller.cursor(*layout, x, y);
    if (outcome.error != base::Error::none) {
        app.status.show(outcome.error);
        setCursor(ui::surface::workspace, cursor);
        return;
    }
    if (kind == PointerKind::press || outcome.layoutChanged) {
        app.settingsWindow.focused = false;
        pane_actions::activateFocused(app);
    } else {
        pane_actions::bindFocused(app);
    }
    // Every release saves, also one the chart takes.
    if (kind == PointerKind::release && outcome.forwardToChart) persistence::savePreferences(app);
    if (outcome.forwardToChart) {
        if (const workspace::Pane* pane = ws->pane(outcome.pane)) {
            const auto& event = outcome.chart;
            chart_pane::pointer(app, *pane, ui::surface::workspace, static_cast<ui::PointerKind>(event.kind),
                                event.x, event.y, event.dx, event.dy);
            return;
        }
    }
    if (kind == PointerKind::scroll) scrollPane(app, *layout, x, y, dx, dy);
    if ((kind == PointerKind::doubleClick && outcome.layoutChanged) || kind == PointerKind::release)
        persistence::savePreferences(app);
    setCursor(ui::surface::workspace, cursor);
    kesto_redraw();
}

} // namespace

bool scrollbarOwnerValid(const App& app, const ui::ScrollbarKey& key) {
    if (key.owner == 0) {
        if (key.kind == ScrollbarKind::sidebar)
            return key.surface == ui::surface::sidebar && app.view.sidebarVisible;
        if (key.kind == ScrollbarKind::watchlist)
            return key.surface == ui::surface::watchlistPanel && app.view.watchlistVisible;
        return false;
    }
    if (key.owner == workspace::settingsPaneId) {
        return app.settingsWindow.open && key.surface == ui::surface::settingsWindow &&
               (key.kind == ScrollbarKind::settings || key.kind == ScrollbarKind::layouts);
    }
    const workspace::Workspace* ws = pane_actions::current(app);
    const workspace::Pane* pane = ws ? ws->pane(key.owner) : nullptr;
    if (!pane) return false;
    if (pane->floating) {
        const popouts::PopoutRecord* record = popouts::recordOfPane(app, pane->id);
        if (!record || record->surface != key.surface) return false;
    } else {
        if (key.surface != ui::surface::workspace) return false;
        const std::optional<workspace::NodeIndex> group = ws->tree().groupOf(pane->id);
        const workspace::TabGroup* g = group ? ws->tree().group(*group) : nullptr;
        if (!g || g->panes[g->active] != pane->id) return false;
    }
    return kindMatches(key.kind, *pane);
}

void pruneScrollbars(App& app) {
    ui::Scrollbars& bars = app.ui.scrollbars;
    std::erase_if(bars.regions, [&](const ui::ScrollbarRegion& r) {
        if (scrollbarOwnerValid(app, r.key())) return false;
        if (bars.drag.active && bars.drag.key == r.key()) bars.endDrag();
        return true;
    });
}

void route(App& app, ui::SurfaceId surface, std::int32_t rawKind, double x, double y, double dx, double dy) {
    if (rawKind < static_cast<std::int32_t>(PointerKind::move) ||
        rawKind > static_cast<std::int32_t>(PointerKind::release))
        return;
    const auto kind = static_cast<PointerKind>(rawKind);
    // A hover window lasts only while the pointer stays on what set it: the chart under the pointer
    // sets its own again below.
    if (panes::flow_cursor::clearHovers(app)) kesto_redraw();
    pruneScrollbars(app);
    if (scrollbarEvent(app, surface, kind, x, y)) return;

    ui::HoverPoint& hover = app.ui.hover;
    if (kind == PointerKind::leave) {
        if (hover.surface == surface) hover = {};
    } else if (std::isfinite(x) && std::isfinite(y)) {
        hover = {x, y, surface, true};
    } else {
        hover = {};
    }
    // Nothing that is not a number reaches a pane.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    if (surface == ui::surface::header) return;

    const double s = app.ui.verticalScale;
    dy /= s;
    if (surface == ui::surface::settingsWindow) {
        if (kind == PointerKind::scroll) return preferences_window::scroll(app, dy);
        kesto_redraw();
        return;
    }
    if (kind == PointerKind::move || kind == PointerKind::leave) app.marketPanes.watchlistHover = {};
    if (surface == ui::surface::sidebar) {
        if (kind == PointerKind::scroll) sidebarScroll(app, dy);
        return;
    }
    y /= s;
    if (surface == ui::surface::watchlistPanel) return watchlistPanelEvent(app, kind, x, y, dy);
    if (surface >= ui::surface::firstPopout) return popoutEvent(app, surface, kind, x, y, dx, dy);
    if (surface == ui::surface::workspace) workspaceEvent(app, kind, x, y, dx, dy);
}

bool scrollbarHit(App& app, ui::SurfaceId surface, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const std::vector<ui::ScrollbarRegion>& regions = app.ui.scrollbars.regions;
    for (const auto& r : std::views::reverse(regions)) {
        if (r.seen && r.surface == surface && inside(r.track, x, y)) return scrollbarOwnerValid(app, r.key());
    }
    return false;
}

void magnify(App& app, ui::SurfaceId surface, double x, double y, double magnification) {
    if (!std::isfinite(x + y + magnification)) return;
    const double s = app.ui.verticalScale;
    const double dy = std::log(1 + std::clamp(magnification, pinchLow, pinchHigh)) / pinchScale * s;
    const workspace::Workspace* ws = pane_actions::current(app);
    bool overChart = false;
    if (!ws) {
        overChart = surface == ui::surface::workspace && app.panes.bound.panel == Panel::chart;
    } else if (surface == ui::surface::workspace) {
        if (const base::Result<workspace::Layout> layout = mainLayout(app)) {
            for (const auto& g : std::views::reverse(layout->groups)) {
                if (g.opacity <= workspace::workspace_controller::minHitOpacity || !(g.frame.w > 0) ||
                    !(g.frame.h > 0) || !inside(g.frame, x, y / s))
                    continue;
                const workspace::Pane* pane = ws->pane(g.active);
                overChart = inside(workspace::workspace_controller::contentRect(g), x, y / s) && pane &&
                            pane->kind == PaneKind::chart;
                break;
            }
        }
    } else if (const popouts::PopoutRecord* record = popouts::recordOf(app, surface)) {
        const workspace::Pane* pane = ws->pane(record->pane);
        overChart = pane && pane->floating && pane->kind == PaneKind::chart && y >= popouts::headerHeight * s;
    }
    if (overChart) route(app, surface, static_cast<std::int32_t>(PointerKind::scroll), x, y, 0, dy);
}

bool cancelWorkspaceDrag(App& app) {
    if (app.ui.scrollbars.drag.active) {
        app.ui.scrollbars.endDrag();
        kesto_redraw();
        return true;
    }
    if (app.panes.controller.hasPressedTab()) {
        app.panes.controller.cancel();
        setCursor(ui::surface::workspace, Cursor::arrow);
        kesto_redraw();
        return true;
    }
    return false;
}

} // namespace app::pointer
