#include "app/shell/render.hpp"

#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "app/shell/app.hpp"
#include "app/window/backdrop.hpp"
#include "app/window/header_toolbar.hpp"
#include "app/window/popout_surface.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "app/window/sidebar.hpp"
#include "boundary/kesto.h"
#include "settings/shortcut_catalogue.hpp"
#include "ui/draw.hpp"

#include <algorithm>
#include <cmath>

namespace app::render {
namespace {

constexpr double basePad = 6;
// Header height and leading inset when the native layer does not give them.
constexpr double defaultHeaderHeight = 38;
constexpr double defaultLeadingInset = 76;

// Step 4 of a frame: the painter of the surface.
void paint(App& app, ui::SurfaceId surface, double width, double height) {
    if (surface == ui::surface::settingsWindow) {
        if (app.settingsWindow.open) preferences_window::draw(app, width, height);
        return;
    }
    if (popouts::PopoutRecord* record = popouts::recordOf(app, surface)) {
        if (workspace::Pane* pane = pane_actions::paneForId(app, record->pane); pane && pane->floating)
            popout_surface::draw(app, *record, width, height);
        return;
    }
    if (!(width > 0) || !(height > 0)) return;
    switch (surface) {
    case ui::surface::sidebar:
        sidebar::draw(app, width, height);
        break;
    case ui::surface::workspace:
        workspace_draw::drawWorkspace(app, width, height);
        break;
    case ui::surface::backdrop:
        backdrop::draw(app, width, height);
        break;
    case ui::surface::header:
        header_toolbar::draw(app, width, height);
        break;
    case ui::surface::watchlistPanel:
        panes::watchlist_panel::watchlist(app, width, height);
        break;
    default:
        break;
    }
}

void reportPendingError(App& app) {
    ui::PendingDrawError& pending = app.ui.pendingError;
    if (pending.code != base::Error::none) app.status.show(pending.code);
    if (pending.outOfMemory) app.status.show(base::Error::OutOfMemory);
    pending = {};
}

} // namespace

double pad(double verticalScale) { return std::round(basePad * verticalScale); }

double sidebarShown(double progress) { return std::round(sidebarWidth * std::clamp(progress, 0.0, 1.0)); }

void draw(App& app, ui::SurfaceId surface, double width, double height) {
    const double layoutHeight = height / app.ui.verticalScale;
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    ui::draw::beginSurface(app.ui, surface);
    paint(app, surface, width, layoutHeight);
    reportPendingError(app);
    ui::draw::endSurface(app.ui);
}

SurfaceLayout layout(App& app, double width, double height) {
    app.window = {width, height};
    const double sw = sidebarShown(kesto_sidebar_progress(app.view.sidebarVisible ? 1 : 0));
    double headerHeight = defaultHeaderHeight;
    double inset = defaultLeadingInset;
    kesto_chrome_metrics(&headerHeight, &inset);
    const double p = pad(app.ui.verticalScale);

    const bool right = app.view.sidebarRight;
    const double left = right ? 0 : sw;
    const double cx = left + p;
    const double innerRight = width - (right ? sw : 0);
    const double cw = std::max(innerRight - cx - p, 0.0);
    const double bodyHeight = std::max(height - headerHeight - p - statusStripHeight - p / 2, 0.0);

    const ui::Rect sidebar = sw >= 1 ? ui::Rect{right ? width - sw : sw - sidebarWidth, headerHeight,
                                                sidebarWidth, std::max(height - headerHeight, 0.0)}
                                     : ui::Rect{0, headerHeight, 0, std::max(height - headerHeight, 0.0)};
    const double headerX = std::max(left, inset);
    return {{
        {0, 0, width, height},
        sidebar,
        {headerX, 0, std::max(innerRight - headerX, 0.0), headerHeight},
        {cx, headerHeight + p, cw, bodyHeight},
        {cx + cw, headerHeight + p, 0, bodyHeight},
    }};
}

std::string toolbarShortcutTip(const App& app, std::string_view label, settings::Action action) {
    std::string tip{label};
    if (const settings::Binding& binding = app.prefs.binding(action); binding.bound) {
        if (const auto chord = binding.chord.keyCapText()) tip += " (" + *chord + ")";
    }
    if (tip.size() + 1 > tipCapacity) return {};
    return tip;
}

void flash(App& app, FlashState& state, ui::Color32 color, ui::Rect rect, double radius, double start,
           double duration) {
    const double elapsed = state.now - start;
    if (state.reduceMotion || elapsed >= duration) return;
    const double s = app.ui.verticalScale;
    const ui::Rect r{rect.x, rect.y * s, rect.w, rect.h * s};
    if (kesto_flash(color, r.x, r.y, r.w, r.h, radius, start, duration) != 0) return;
    const double remaining = std::clamp(1 - elapsed / duration, 0.0, 1.0);
    const ui::Color32 faded = ui::fade(color, remaining);
    kesto_rect(faded, r.x, r.y, r.w, r.h, radius);
    state.animating = true;
}

} // namespace app::render
