#include "workspace/workspace_controller.hpp"

#include "workspace/pane_chrome.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ranges>

namespace workspace::workspace_controller {
namespace {

constexpr std::string_view separator = " \u00B7 ";
constexpr double border = 1;

// The portfolio pane's views, by the tag its record stores under "view".
struct PortfolioView {
    std::string_view tag;
    std::string_view code;
    std::string_view label;
};
constexpr std::array<PortfolioView, 9> portfolioViews = {{
    {"summary", "PORT", ""},
    {"accounts", "ACCT", "Accounts"},
    {"positions", "POS", "Positions"},
    {"orders", "ORD", "Orders"},
    {"activity", "ACTV", "Activity"},
    {"ticket", "TRADE", "Ticket"},
    {"markets", "PORT", "Markets"},
    {"book", "OB", "Book"},
    {"crypto_options", "OMON", "Options"},
}};

const PortfolioView* portfolioView(const Pane& pane) {
    if (pane.kind != PaneKind::portfolio || !pane.portfolio) return nullptr;
    const json::Value* view = pane.portfolio->find("view");
    const std::string* tag = view ? view->asString() : nullptr;
    if (!tag) return nullptr;
    const auto found = std::find_if(portfolioViews.begin(), portfolioViews.end(),
                                    [tag](const PortfolioView& v) { return v.tag == *tag; });
    return found == portfolioViews.end() ? nullptr : &*found;
}

} // namespace

std::string_view code(const Pane& pane) {
    if (const PortfolioView* view = portfolioView(pane)) return view->code;
    return kindInfo(pane.kind).code;
}

std::string title(const Pane& pane) {
    if (!pane.title.empty()) return pane.title;
    const KindInfo& info = kindInfo(pane.kind);
    std::string out;
    if (info.showsSecurity && !pane.symbol.empty()) {
        out += pane.symbol;
        out += separator;
    }
    out += info.label;
    if (pane.kind == PaneKind::chart) {
        out += separator;
        out += market::market_types::label(pane.interval);
    }
    if (const PortfolioView* view = portfolioView(pane); view && !view->label.empty()) {
        out += separator;
        out += view->label;
    }
    return out;
}

ui::Rect contentRect(const GroupFrame& group) {
    const ui::Rect& f = group.frame;
    const double inner = std::max(f.h - 2 * border, 0.0);
    const double strip = std::min(inner, tabHeaderHeight);
    return {f.x + border, f.y + border + strip, std::max(f.w - 2 * border, 0.0), inner - strip};
}

const GroupFrame* groupAt(const Layout& layout, double x, double y) {
    // Later groups are painted over earlier ones.
    for (const GroupFrame& group : std::views::reverse(layout.groups)) {
        if (group.opacity <= minHitOpacity) continue;
        if (ui::inside(group.frame, x, y)) return &group;
    }
    return nullptr;
}

namespace {

using ui::inside;

ui::Rect grown(const ui::Rect& r, double by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

// The share of `area` a pane docked at `zone` takes: half of it, or all of it for a tab.
ui::Rect half(const ui::Rect& area, DockZone zone) {
    switch (zone) {
    case DockZone::left:
        return {area.x, area.y, area.w / 2, area.h};
    case DockZone::right:
        return {area.x + area.w / 2, area.y, area.w / 2, area.h};
    case DockZone::top:
        return {area.x, area.y, area.w, area.h / 2};
    case DockZone::bottom:
        return {area.x, area.y + area.h / 2, area.w, area.h / 2};
    case DockZone::center:
        break;
    }
    return area;
}

ui::Rect bounds(const Layout& layout) {
    if (layout.groups.empty()) return {};
    double left = layout.groups.front().frame.x, top = layout.groups.front().frame.y;
    double right = left, bottom = top;
    for (const GroupFrame& g : layout.groups) {
        left = std::min(left, g.frame.x);
        top = std::min(top, g.frame.y);
        right = std::max(right, g.frame.x + g.frame.w);
        bottom = std::max(bottom, g.frame.y + g.frame.h);
    }
    return {left, top, right - left, bottom - top};
}

// A pane of the group other than `moving`, to dock beside; the active tab when it can be.
std::optional<PaneId> anchorIn(const GroupFrame& group, PaneId moving) {
    if (group.active != moving) return group.active;
    for (const PaneId id : group.panes)
        if (id != moving) return id;
    return std::nullopt;
}

} // namespace

std::array<ui::Rect, 5> compass(const ui::Rect& content) {
    const double cx = content.x + content.w / 2 - compassButton / 2;
    const double cy = content.y + content.h / 2 - compassButton / 2;
    const double b = compassButton;
    const double d = compassSpacing;
    return {{{cx, cy, b, b}, {cx - d, cy, b, b}, {cx + d, cy, b, b}, {cx, cy - d, b, b}, {cx, cy + d, b, b}}};
}

const Divider* dividerAt(const Layout& layout, double x, double y) {
    // Where dividers meet, the one whose gap holds the point wins over one only near it.
    for (const double slop : {0.0, dividerSlop}) {
        for (const Divider& divider : std::views::reverse(layout.dividers)) {
            if (inside(grown(divider.rect, slop), x, y)) return &divider;
        }
    }
    return nullptr;
}

std::optional<DropTarget> Controller::dropAt(const Workspace& workspace, const Layout& layout, double x,
                                             double y) const {
    const PaneId moving = pressed_->pane;
    const GroupFrame* group = groupAt(layout, x, y);
    const std::optional<PaneId> anchor = group ? anchorIn(*group, moving) : std::nullopt;
    const bool own =
        group && std::find(group->panes.begin(), group->panes.end(), moving) != group->panes.end();
    // A header takes the pane as a tab, also where it lies along the area's edge.
    if (group && anchor && inside(pane_chrome::headerLayout(*group, workspace).strip, x, y)) {
        if (own) return std::nullopt;
        return DropTarget{DropTarget::Kind::group, DockZone::center, *anchor, group->frame,
                          contentRect(*group)};
    }
    const ui::Rect area = bounds(layout);
    if (area.w > 4 * edgeBand && area.h > 4 * edgeBand && inside(area, x, y)) {
        std::optional<DockZone> edge;
        if (x < area.x + edgeBand)
            edge = DockZone::left;
        else if (x >= area.x + area.w - edgeBand)
            edge = DockZone::right;
        else if (y < area.y + edgeBand)
            edge = DockZone::top;
        else if (y >= area.y + area.h - edgeBand)
            edge = DockZone::bottom;
        // A pane that is all the docked area has no edge to move to.
        const bool alone = workspace.tree().panesInOrder().size() <= 1;
        if (edge && !alone) return DropTarget{DropTarget::Kind::edge, *edge, 0, {}, half(area, *edge)};
    }
    if (!group || !anchor) return std::nullopt;
    const ui::Rect content = contentRect(*group);
    const std::array<ui::Rect, 5> buttons = compass(content);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!inside(buttons[i], x, y)) continue;
        const auto zone = static_cast<DockZone>(i);
        if (own && zone == DockZone::center) return std::nullopt;
        return DropTarget{DropTarget::Kind::group, zone, *anchor, group->frame, half(group->frame, zone)};
    }
    // Over the group but off the compass: the compass shows, nothing is chosen yet.
    return DropTarget{DropTarget::Kind::group, DockZone::center, 0, group->frame, {}};
}

ControllerOutcome Controller::press(Workspace& workspace, const Layout& layout, double x, double y) {
    cancel();
    if (const Divider* d = dividerAt(layout, x, y)) {
        const Split* s = workspace.tree().split(d->node);
        if (!s) return {};
        const bool row = d->direction == Direction::row;
        const double lead = row ? d->rect.x : d->rect.y;
        resize_ = Resize{d->node, d->direction, lead - d->span * s->ratio, d->span, (row ? x : y) - lead};
        return {};
    }
    const GroupFrame* group = groupAt(layout, x, y);
    if (!group) return {};
    const pane_chrome::HeaderLayout header = pane_chrome::headerLayout(*group, workspace);
    const pane_chrome::HeaderHit hit = pane_chrome::hitHeader(header, x, y);
    if (hit.strip) {
        const PaneId pane = hit.tab ? hit.tab->pane : group->active;
        workspace.focus(pane);
        if (!hit.close) pressed_ = Press{pane, x, y, false};
        return {.pane = pane};
    }
    ControllerOutcome out{.pane = group->active};
    workspace.focus(group->active);
    const ui::Rect content = contentRect(*group);
    if (const Pane* p = workspace.pane(group->active);
        p && p->kind == PaneKind::chart && inside(content, x, y)) {
        out.forwardToChart = true;
        out.chart = {ui::PointerKind::press, x - content.x, y - content.y, 0, 0};
    }
    return out;
}

ControllerOutcome Controller::release(Workspace& workspace) {
    ControllerOutcome out;
    if (resize_) {
        resize_.reset();
        out.layoutChanged = true;
        return out;
    }
    if (!pressed_) return out;
    const Press done = *pressed_;
    const std::optional<DropTarget> target = drop_;
    cancel();
    out.pane = done.pane;
    if (!done.dragging || !target) return out;
    Result<void> docked;
    if (target->kind == DropTarget::Kind::edge) {
        docked = workspace.dockAtEdge(done.pane, target->zone);
    } else if (target->target != 0) {
        docked = workspace.dock(done.pane, target->target, target->zone);
    } else {
        return out;
    }
    if (!docked) {
        out.error = docked.error();
        return out;
    }
    out.layoutChanged = true;
    return out;
}

ControllerOutcome Controller::event(Workspace& workspace, const Layout& layout, ui::PointerKind kind,
                                    double x, double y, double dx, double dy) {
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    if (kind == ui::PointerKind::leave) {
        clearHover();
    } else {
        hover_ = std::pair{x, y};
    }
    switch (kind) {
    case ui::PointerKind::press:
        return press(workspace, layout, x, y);
    case ui::PointerKind::release: {
        // A press that went to a chart ends there too, so that the chart sees its clicks.
        const bool chartPress = !resize_ && !pressed_;
        ControllerOutcome out = release(workspace);
        if (!chartPress) return out;
        break;
    }
    case ui::PointerKind::doubleClick:
        if (const Divider* d = dividerAt(layout, x, y)) {
            const Result<void> even = workspace.equalize(d->node);
            return {.layoutChanged = static_cast<bool>(even), .error = even ? Error::none : even.error()};
        }
        break;
    case ui::PointerKind::drag:
    case ui::PointerKind::move:
        if (resize_) {
            const double along = resize_->direction == Direction::row ? x : y;
            if (!(resize_->span > 0)) return {};
            const double ratio =
                std::clamp((along - resize_->grab - resize_->origin) / resize_->span, minRatio, maxRatio);
            const Result<void> set = workspace.setRatio(resize_->split, ratio);
            return {.layoutChanged = static_cast<bool>(set), .error = set ? Error::none : set.error()};
        }
        if (pressed_) {
            if (!pressed_->dragging && std::hypot(x - pressed_->x, y - pressed_->y) > dragThreshold)
                pressed_->dragging = true;
            if (pressed_->dragging) drop_ = dropAt(workspace, layout, x, y);
            return {.pane = pressed_->pane};
        }
        break;
    case ui::PointerKind::leave:
    case ui::PointerKind::scroll:
        break;
    }
    // Moves, scrolls, double-clicks and the releases of its presses over a chart's content belong
    // to the chart.
    const GroupFrame* group = groupAt(layout, x, y);
    if (!group || kind == ui::PointerKind::leave) return {};
    ControllerOutcome out{.pane = group->active};
    const ui::Rect content = contentRect(*group);
    if (const Pane* p = workspace.pane(group->active);
        p && p->kind == PaneKind::chart && inside(content, x, y)) {
        out.forwardToChart = true;
        out.chart = {kind, x - content.x, y - content.y, dx, dy};
    }
    return out;
}

ui::Cursor Controller::cursor(const Layout& layout, double x, double y) const {
    const auto along = [](Direction d) {
        return d == Direction::row ? ui::Cursor::resizeLeftRight : ui::Cursor::resizeUpDown;
    };
    if (resize_) return along(resize_->direction);
    if (dragging()) return ui::Cursor::closedHand;
    if (const Divider* d = dividerAt(layout, x, y)) return along(d->direction);
    return ui::Cursor::arrow;
}

void Controller::cancel() {
    pressed_.reset();
    resize_.reset();
    drop_.reset();
}

} // namespace workspace::workspace_controller
