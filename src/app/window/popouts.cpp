#include "app/window/popouts.hpp"

#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "workspace/workspace_controller.hpp"

#include <algorithm>
#include <cmath>

namespace app::popouts {
namespace {

using base::Error;
using base::fail;
using workspace::Pane;

constexpr std::string_view surfacesExhausted = "Native surface IDs exhausted";
constexpr std::string_view openRefused = "Could not open native window; retrying";
constexpr std::size_t titleCapacity = 192;
constexpr double maxOrigin = 100000;

// A pane of the loaded workspace that floats.
const Pane* floatingPane(const App& app, ui::PaneId id) {
    const workspace::Workspace* ws = pane_actions::current(app);
    const Pane* pane = ws ? ws->pane(id) : nullptr;
    return pane && pane->floating ? pane : nullptr;
}

void dropSurfaceFrame(App& app, ui::SurfaceId surface) {
    const ui::SurfaceId drawing = app.ui.surface;
    ui::draw::beginSurface(app.ui, surface);
    ui::draw::endSurface(app.ui);
    app.ui.surface = drawing;
}

} // namespace

const PopoutRecord* recordOf(const App& app, ui::SurfaceId surface) {
    const auto& records = app.popouts.records;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [surface](const PopoutRecord& r) { return r.surface == surface; });
    return found == records.end() ? nullptr : &*found;
}

PopoutRecord* recordOf(App& app, ui::SurfaceId surface) {
    return const_cast<PopoutRecord*>(recordOf(std::as_const(app), surface));
}

const PopoutRecord* recordOfPane(const App& app, ui::PaneId pane) {
    const auto& records = app.popouts.records;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [pane](const PopoutRecord& r) { return r.pane == pane; });
    return found == records.end() ? nullptr : &*found;
}

void retireFloating(App& app, std::size_t index) {
    std::vector<PopoutRecord>& records = app.popouts.records;
    if (index >= records.size()) return;
    const ui::SurfaceId surface = records[index].surface;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    dropSurfaceFrame(app, surface);
    if (app.session.nativeReady) kesto_popout_close(surface);
}

void retireAll(App& app) {
    while (!app.popouts.records.empty()) retireFloating(app, 0);
}

void reconcilePopouts(App& app) {
    State& state = app.popouts;
    if (!app.session.nativeReady || state.reconciling) return;
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return;
    state.reconciling = true;
    for (std::size_t i = 0; i < state.records.size();) {
        if (floatingPane(app, state.records[i].pane)) {
            ++i;
        } else {
            retireFloating(app, i);
        }
    }
    for (const Pane& pane : ws->panes()) {
        if (!pane.floating) continue;
        bool made = false;
        const PopoutRecord* record = recordOfPane(app, pane.id);
        ui::SurfaceId surface = 0;
        if (record) {
            surface = record->surface;
        } else {
            if (state.nextSurface == ui::surface::settingsWindow) {
                app.status.set(surfacesExhausted, true);
                break;
            }
            surface = state.nextSurface++;
            state.records.push_back(
                {pane.id, pane.frame.x, pane.frame.y, pane.frame.width, pane.frame.height, surface});
            made = true;
        }
        std::string title =
            base::utf8::cutCopy(workspace::workspace_controller::title(pane), titleCapacity - 1);
        if (kesto_popout_open_checked(surface, pane.id, title.c_str(), pane.frame.x, pane.frame.y,
                                      pane.frame.width, pane.frame.height) == 0) {
            if (made) state.records.pop_back();
            app.status.set(openRefused, true);
            break;
        }
    }
    state.reconciling = false;
}

base::Result<void> popFocused(App& app) {
    pane_actions::syncFocused(app);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const std::optional<ui::PaneId> focused = ws->focusedId();
    if (!focused) return fail(Error::NoFocusedPane);
    if (!ws->pane(*focused)) return fail(Error::UnknownPane);
    if (!ws->pane(*focused)->floating) {
        if (ws->tree().empty()) return fail(Error::InvalidTree);
        TRY(ws->popOut(*focused));
    }
    app.settingsWindow.focused = false;
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);
    reconcilePopouts(app);
    if (const PopoutRecord* record = recordOfPane(app, *focused)) kesto_popout_focus(record->surface);
    return {};
}

base::Result<void> dockFocused(App& app) {
    pane_actions::syncFocused(app);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const std::optional<ui::PaneId> focused = ws->focusedId();
    if (!focused) return fail(Error::NoFocusedPane);
    TRY(ws->dockBack(*focused));
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);
    reconcilePopouts(app);
    raiseFocusedPane(app);
    return {};
}

void raiseFocusedPane(App& app) {
    if (!app.session.nativeReady) return;
    if (app.settingsWindow.focused) {
        kesto_popout_focus(ui::surface::settingsWindow);
        return;
    }
    const workspace::Workspace* ws = pane_actions::current(app);
    const Pane* focused = ws ? ws->focusedPane() : nullptr;
    if (!focused || !focused->floating) return;
    if (const PopoutRecord* record = recordOfPane(app, focused->id)) kesto_popout_focus(record->surface);
}

void windowFocused(App& app, ui::SurfaceId surface) {
    if (surface == ui::surface::settingsWindow) {
        if (!app.settingsWindow.open) return;
        pane_actions::syncFocused(app);
        app.settingsWindow.focused = true;
        pane_actions::bindFocused(app);
        return;
    }
    if (app.popouts.reconciling) return;
    if (surface == ui::surface::workspace && !app.session.nativeReady) return;
    pane_actions::syncFocused(app);
    app.settingsWindow.focused = false;
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return;
    if (surface >= ui::surface::firstPopout) {
        const PopoutRecord* record = recordOf(app, surface);
        if (!record || !floatingPane(app, record->pane)) return;
        if (const Pane* now = ws->focusedPane(); now && !now->floating) app.panes.lastFocusedDocked = now->id;
        ws->focus(record->pane);
    } else if (surface == ui::surface::workspace) {
        const std::optional<ui::PaneId> last = app.panes.lastFocusedDocked;
        const Pane* remembered = last ? ws->pane(*last) : nullptr;
        if (remembered && !remembered->floating) {
            ws->focus(remembered->id);
        } else if (const std::optional<ui::PaneId> first = ws->firstDocked()) {
            ws->focus(*first);
        }
    } else {
        return;
    }
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);
    app.storage.prefsDirty = true;
    kesto_redraw();
}

void windowMoved(App& app, ui::SurfaceId surface, double x, double y, double width, double height) {
    if (surface == ui::surface::settingsWindow) return;
    PopoutRecord* record = recordOf(app, surface);
    if (!record) return;
    workspace::Workspace* ws = pane_actions::current(app);
    Pane* pane = ws ? ws->pane(record->pane) : nullptr;
    if (!pane || !pane->floating) return;
    const workspace::Frame frame{x, y, width, height};
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > maxOrigin || std::abs(y) > maxOrigin ||
        !frame.valid())
        return;
    pane->frame = frame;
    *record = {record->pane, x, y, width, height, surface};
    app.storage.prefsDirty = true;
}

void windowClosed(App& app, ui::SurfaceId surface) {
    if (surface == ui::surface::settingsWindow) {
        pane_actions::syncFocused(app);
        app.settingsWindow.focused = false;
        app.settingsWindow.open = false;
        dropSurfaceFrame(app, surface);
        pane_actions::bindFocused(app);
        kesto_redraw();
        return;
    }
    const PopoutRecord* record = recordOf(app, surface);
    if (!record || !floatingPane(app, record->pane)) return;
    const ui::PaneId pane = record->pane;
    std::erase_if(app.popouts.records, [surface](const PopoutRecord& r) { return r.surface == surface; });
    pane_actions::syncFocused(app);
    if (const base::Result<void> docked = pane_actions::current(app)->dockBack(pane); !docked)
        app.status.show(docked.error());
    dropSurfaceFrame(app, surface);
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);
    persistence::savePreferences(app);
    kesto_redraw();
}

bool focusedIsChart(App& app) {
    if (app.settingsWindow.focused) return app.panes.settingsPane.kind == workspace::PaneKind::chart;
    if (const workspace::Workspace* ws = pane_actions::current(app)) {
        const Pane* focused = ws->focusedPane();
        return focused && focused->kind == workspace::PaneKind::chart;
    }
    return app.panes.bound.panel == pane_actions::BoundPanel::chart;
}

std::vector<FloatingWindow> floatingWindows(const App& app) {
    std::vector<FloatingWindow> out;
    out.reserve(app.popouts.records.size());
    const double header = headerHeight * app.ui.verticalScale;
    for (const PopoutRecord& r : app.popouts.records) {
        out.push_back({r.pane,
                       {r.x, r.y, r.width, r.height},
                       {0, header, r.width, std::max(r.height - header, 1.0)},
                       r.surface});
    }
    return out;
}

bool controlVisible(const App& app, const ui::FrameControl& control, const render::SurfaceLayout& surfaces) {
    if (!(control.rect.w > 0) || !(control.rect.h > 0)) return false;
    const ui::SurfaceId surface = control.surface;
    bool shown = false;
    if (surface == ui::surface::settingsWindow) {
        shown = app.settingsWindow.open;
    } else if (surface >= 0 && surface < ui::surface::firstPopout) {
        shown = surfaces[static_cast<std::size_t>(surface)].w > 0;
    } else if (const PopoutRecord* record = recordOf(app, surface)) {
        shown = floatingPane(app, record->pane) != nullptr;
    }
    if (!shown) return false;
    if (!app.session.nativeReady) return true;
    return kesto_control_visible(surface, control.action) != 0;
}

} // namespace app::popouts
