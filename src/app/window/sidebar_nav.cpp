#include "app/window/sidebar_nav.hpp"

#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/icons.hpp"
#include "workspace/sidebar_draw.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace app::sidebar_nav {
namespace {

// Points.
constexpr double buttonWidth = 26;
constexpr double buttonHeight = 22;
constexpr double highlightRadius = 6;
// Seconds from rest to fully lit, and back.
constexpr double easeSeconds = 0.12;
constexpr std::uint32_t animationFrameMs = 16;

std::size_t animationSlot(ui::ActionId action) {
    constexpr ui::ActionId sidebarToggle = action_range::id(action_range::AppToggle::toggleSidebar);
    assert(action == sidebarToggle || action > firstIconButton);
    return action == sidebarToggle ? 0 : static_cast<std::size_t>(action - firstIconButton);
}

bool hovering(const ui::HoverPoint& hover, ui::Rect points) {
    return hover.valid && hover.surface == ui::surface::header && hover.x >= points.x &&
           hover.x < points.x + points.w && hover.y >= points.y && hover.y < points.y + points.h;
}

// The cubic ease-in-out of a level from 0 to 1: four times its cube up to one half, the mirror
// of that after.
double easedLevel(double level) {
    constexpr double cubeScale = 4;
    constexpr int cube = 3;
    return level < 0.5 ? cubeScale * level * level * level : 1 - std::pow(-2.0 * level + 2.0, cube) / 2.0;
}

// Moves the level toward its target and answers whether it is still moving.
bool advance(HoverAnimation& animation, bool target, double now, bool reduceMotion) {
    const double goal = target ? 1.0 : 0.0;
    const double elapsed = animation.at > 0 ? std::max(now - animation.at, 0.0) : easeSeconds;
    animation.at = now;
    if (reduceMotion) {
        animation.level = goal;
        return false;
    }
    const double step = elapsed / easeSeconds;
    animation.level =
        target ? std::min(animation.level + step, goal) : std::max(animation.level - step, goal);
    return animation.level != goal;
}

} // namespace

void iconButton(App& app, ui::ActionId action, std::uint8_t icon, std::string_view label, Active active,
                double x, double y) {
    ui::Context& ui = app.ui;
    const double s = ui.verticalScale;
    const ui::Rect layout{x, y, buttonWidth, buttonHeight / s};
    const ui::Rect points{x, y * s, buttonWidth, buttonHeight};

    const std::size_t slot = animationSlot(action);
    const bool hovered = hovering(ui.hover, points);
    const bool pressed = kesto_control_pressed(ui::surface::header, action) != 0;
    double level = hovered ? 1.0 : 0.0;
    if (slot < animatedButtons) {
        HoverAnimation& animation = app.sidebarNav.hover[slot];
        if (advance(animation, hovered, app.clock.mediaSeconds(), kesto_reduce_motion() != 0))
            kesto_redraw_after(animationFrameMs);
        level = animation.level;
    }
    const double eased = easedLevel(level);
    const ui::theme::Palette& palette = ui.palette;
    if (pressed) {
        kesto_rect(palette.separator, points.x, points.y, points.w, points.h, highlightRadius);
    } else if (eased > 0) {
        kesto_rect(ui::fade(palette.subtleFill, eased), points.x, points.y, points.w, points.h,
                   highlightRadius);
    }
    const bool on = active == Active::yes;
    if (const auto glyph = ui::icons::fromNumber(icon))
        ui::icons::draw(ui, *glyph, on ? palette.accent : palette.secondaryText, layout);

    ui::draw::button(ui, ui::surface::header, action, label, on ? ui::style::selected : ui::style::none,
                     layout);
}

std::uint32_t selectedSidebarNav(App& app) {
    using workspace::PaneKind;
    using Entry = workspace::sidebar_ui::CatalogEntry;
    const workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane) return workspace::sidebar_ui::catalogSize;
    const auto row = [](Entry entry) { return static_cast<std::uint32_t>(entry); };
    switch (pane->kind) {
    case PaneKind::watchlist:
        return row(Entry::watchlist);
    case PaneKind::markets:
        return row(Entry::worldMarkets);
    case PaneKind::curve:
        return row(Entry::yieldCurve);
    case PaneKind::options:
        return row(Entry::options);
    case PaneKind::book:
        return row(Entry::orderBook);
    case PaneKind::portfolio:
        switch (app.commands.cryptoView) {
        case commands::CryptoView::positions:
            return row(Entry::positions);
        case commands::CryptoView::orders:
            return row(Entry::orders);
        case commands::CryptoView::markets:
            return row(app.cryptoUi.optionsOnly ? Entry::options : Entry::portfolio);
        default:
            return row(Entry::portfolio);
        }
    case PaneKind::congress:
        return row(Entry::congressFeed);
    case PaneKind::politicians:
    case PaneKind::profile:
        return row(Entry::politicians);
    case PaneKind::alerts:
        return row(Entry::alerts);
    case PaneKind::settings:
        return row(Entry::settings);
    case PaneKind::help:
        return row(Entry::help);
    case PaneKind::tape:
        return row(Entry::tradeTape);
    case PaneKind::heatmap:
        return row(Entry::marketHeatmap);
    case PaneKind::radar:
        return row(Entry::activityRadar);
    case PaneKind::funding:
        return row(Entry::funding);
    case PaneKind::volatility:
        return row(Entry::volatilityMap);
    case PaneKind::chart:
    case PaneKind::ticker:
    case PaneKind::search:
    case PaneKind::news:
        break;
    }
    return workspace::sidebar_ui::catalogSize;
}

} // namespace app::sidebar_nav
