#include "app/docking/workspace_draw.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/disclosures/panes_draw.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/book_panel.hpp"
#include "app/markets/live_markets.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/markets/trade_tape.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "app/shell/app.hpp"
#include "app/window/help_pane.hpp"
#include "app/window/search_pane.hpp"
#include "base/hash.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/icons.hpp"
#include "ui/painter.hpp"
#include "workspace/dock_motion.hpp"
#include "workspace/pane_chrome.hpp"
#include "workspace/pane_menus.hpp"
#include "workspace/workspace_controller.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace app::workspace_draw {
namespace {

using ui::Color32;
using ui::Rect;
using workspace::GroupFrame;
using workspace::Pane;
namespace chrome = workspace::pane_chrome;
namespace controller = workspace::workspace_controller;
namespace menus = workspace::pane_menus;

// The share of the animation in which staying groups move, and the rise of a new group.
constexpr double moveShare = 0.8;
constexpr double riseUnits = 14;
constexpr double arrivalDelay = 0.1;
constexpr double arrivalStep = 0.08;
constexpr double maxArrivalExtra = 0.3;
constexpr double fadeShare = 0.6;

// Link colours by LinkGroup.
constexpr std::array<Color32, 5> linkColors = {0xFF453AFF, 0xFF9F0AFF, 0x30D158FF, 0x0A84FFFF, 0xBF5AF2FF};

constexpr double groupRadius = 8;
constexpr double tabRadius = 6;
constexpr double bodyLabelSize = 13;
constexpr double bodyNoteSize = 11;
constexpr double easePower = 3;

// Tabs: the focused group's active tab is underlined, inset from the tab's ends; a hovered tab
// or menu button is lit at this share of the subtle fill.
constexpr double underlineInset = 6;
constexpr double underlineHeight = 2;
constexpr double underlineRadius = 1;
constexpr double hoverShare = 0.6;
constexpr double titleInset = 2;
// The close button's cross: its arms stop this far inside the button's half-width.
constexpr double closeRadius = 4;
constexpr double crossInset = 3.5;
constexpr double crossWidth = 1.1;
constexpr double headerButtonRadius = 5;
constexpr double glyphSize = 13;
// The header's buttons: one that adds a tab, marked "+", and one that offers more.
enum class HeaderMark : std::uint8_t { add, more };
constexpr std::string_view addGlyph = "+";
// The dots sit level with the bar of the "+" beside them, a little below the button's middle.
constexpr double moreDotsDrop = 2;

// A group's outline, and the line under its header.
constexpr double focusedOutlineShare = 0.7;
constexpr double focusedOutlineWidth = 1.2;
constexpr double outlineWidth = 0.7;
constexpr double headerLineWidth = 0.7;

// A lit divider's grip: a bar this thick, kept this far from the divider's ends.
constexpr double gripThickness = 2;
constexpr double gripInset = 8;
constexpr double gripShare = 0.8;

// The dock compass: its buttons and the arrows in them, a box with the pane's side filled.
constexpr double compassRadius = 7;
constexpr double arrowWidth = 16;
constexpr double arrowHeight = 14;
constexpr double arrowRadius = 2;
constexpr double centreArrowStroke = 1.4;
constexpr double arrowStroke = 1.2;
constexpr double centreArrowBar = 3;
constexpr double previewStroke = 1.5;

// The dragged pane's title beside the pointer, below the compass when they would meet.
constexpr double ghostTextSize = 11.5;
constexpr double ghostPadding = 20;
constexpr double ghostMaxWidth = 240;
constexpr double ghostHeight = 24;
constexpr double ghostOffsetX = 12;
constexpr double ghostOffsetY = 10;
constexpr double ghostCompassGap = 8;
constexpr double ghostShare = 0.95;
constexpr double ghostRadius = 6;

// The empty workspace's Add Panel button, and the label and note of a pane with no view.
constexpr double addButtonWidth = 150;
constexpr double addButtonHeight = 34;
constexpr double addLabelSize = 13;
constexpr double bodyLabelRise = 9;
constexpr double bodyNoteDrop = 10;

// Room for the groups leaving as well: half as many again as stay.
constexpr std::size_t leavingRoomDivisor = 2;

constexpr std::string_view addPanelLabel = "+ Add Panel";
constexpr std::string_view addTabLabel = "Add Panel as Tab";
constexpr std::string_view hiddenTabsLabel = "Hidden tabs";
constexpr std::string_view optionsLabel = "Pane Options";
constexpr std::string_view closeLabel = "Close Tab";
constexpr std::string_view emptyNote = "This panel's view is not available yet.";

double ease(double u) { return 1 - std::pow(1 - u, easePower); }

ui::PaneId smallestPane(const GroupFrame& group) {
    return *std::min_element(group.panes.begin(), group.panes.end());
}

bool hovered(const App& app, Rect r) {
    const ui::HoverPoint& hover = app.ui.hover;
    const double s = app.ui.verticalScale;
    return hover.valid && hover.surface == ui::surface::workspace && hover.x >= r.x && hover.x < r.x + r.w &&
           hover.y >= r.y * s && hover.y < (r.y + r.h) * s;
}

Rect relative(Rect r, const Rect& frame) { return {r.x - frame.x, r.y - frame.y, r.w, r.h}; }

// A tab-style control of the pane; `r` in workspace units, clipped to the group's frame.
void tabControl(App& app, ui::PaneId pane, const Rect& frame, std::string_view label, bool selected, Rect r) {
    ui::Context& ui = app.ui;
    const ui::ScopedPane scope{ui, pane, frame};
    const ui::ControlPlacement placed = ui::draw::placement(
        ui, ui::surface::workspace, action_range::id(action_range::Window::tab), relative(r, frame));
    if (!placed.visible ||
        !ui::draw::record(ui, placed, label, selected ? ui::style::selected : ui::style::none))
        return;
    const ui::FrameControl& control = ui.controls.back();
    kesto_tab_control(placed.surface, placed.action, control.labelText(), selected ? 1 : 0, placed.rect.x,
                      placed.rect.y, placed.rect.w, placed.rect.h);
}

enum class PopUp { onSecondaryClick, onClick };

// Attaches a menu tree to the pane's control declared under `local` in this frame.
void attachMenu(App& app, ui::PaneId pane, const Rect& frame, ui::ActionId local, const std::string& tree,
                PopUp popUp) {
    if (tree.empty()) return;
    const ui::ScopedPane scope{app.ui, pane, frame};
    const ui::draw::ControlTarget target = ui::draw::controlTarget(app.ui, ui::surface::workspace, local);
    kesto_control_menu_tree(target.surface, target.action, tree.c_str(), popUp == PopUp::onClick ? 1 : 0);
}

void paneControl(App& app, ui::PaneId pane, const Rect& frame, ui::ActionId local, std::string_view label,
                 Rect r, std::string_view tip) {
    ui::Context& ui = app.ui;
    const ui::ScopedPane scope{ui, pane, frame};
    ui::draw::button(ui, ui::surface::workspace, local, label, ui::style::none, relative(r, frame));
    const ui::draw::ControlTarget target = ui::draw::controlTarget(ui, ui::surface::workspace, local);
    const std::string owned{tip};
    kesto_control_tip(target.surface, target.action, owned.c_str());
}

void drawTab(App& app, const ui::Painter& p, const Rect& frame, const Pane& pane, const chrome::TabSlot& slot,
             bool active, bool focusedGroup) {
    const ui::theme::Palette& palette = app.ui.palette;
    const Rect& r = slot.rect;
    const double centre = r.y + r.h / 2;
    if (active) {
        p.fill(palette.subtleFill, r, tabRadius);
        if (focusedGroup)
            p.fill(palette.accent,
                   {r.x + underlineInset, r.y + r.h - underlineHeight,
                    std::max(r.w - 2.0 * underlineInset, 0.0), underlineHeight},
                   underlineRadius);
    } else if (hovered(app, r)) {
        p.fill(ui::fade(palette.subtleFill, hoverShare), r, tabRadius);
    }
    tabControl(app, pane.id, frame, controller::title(pane), active, r);

    if (pane.link) {
        const double d = chrome::linkDotSize;
        p.fill(linkColors[static_cast<std::size_t>(*pane.link)],
               {r.x + chrome::tabPadding, centre - d / 2.0, d, d}, d / 2.0);
    }
    if (slot.showsCode)
        p.textCentred(ui::Font::mono, ui::Weight::regular, palette.accent, controller::code(pane), slot.codeX,
                      centre, chrome::tabCodeSize);

    chrome::RenameState& rename = app.panes.tabRename;
    const Rect titleBox{slot.titleX, r.y + titleInset, slot.titleWidth,
                        std::max(r.h - 2.0 * titleInset, 0.0)};
    if (rename.belongsTo(app.workspaceGeneration.value(), pane.id)) {
        const ui::ScopedPane scope{app.ui, pane.id, frame};
        ui::draw::input(app.ui, ui::surface::workspace, actions::range::tabRename.first, rename.text,
                        "Tab name", relative(titleBox, frame));
        const ui::ActionId field = ui::draw::paneAction(pane.id, actions::range::tabRename.first);
        if (rename.focusPending && kesto_input_focus(ui::surface::workspace, field, 1) != 0)
            rename.focusPending = false;
    } else if (slot.titleWidth > 0) {
        const chrome::FittedTitle fitted =
            chrome::fittedTitle(controller::title(pane), slot.titleWidth, chrome::tabTitleSize);
        p.textCentred(ui::Font::sans, ui::Weight::regular, active ? palette.text : palette.secondaryText,
                      fitted.text, slot.titleX, centre, fitted.size);
    }

    const Rect& close = slot.close;
    if (close.w <= 0) return;
    if (hovered(app, close)) p.fill(palette.subtleFill, close, closeRadius);
    const double c = close.w / 2 - crossInset;
    const double cx = close.x + close.w / 2, cy = close.y + close.h / 2;
    const Color32 mark = active ? palette.secondaryText : palette.mutedText;
    p.line(mark, cx - c, cy - c, cx + c, cy + c, crossWidth);
    p.line(mark, cx - c, cy + c, cx + c, cy - c, crossWidth);
    paneControl(app, pane.id, frame, action_range::id(action_range::Window::closePane), closeLabel, close,
                "Close this tab");
}

void drawHeaderButton(App& app, const ui::Painter& p, ui::PaneId pane, const Rect& frame, ui::ActionId local,
                      std::string_view label, HeaderMark mark, Rect r) {
    if (hovered(app, r)) p.fill(app.ui.palette.subtleFill, r, headerButtonRadius);
    const ui::Color32 colour = app.ui.palette.secondaryText;
    if (mark == HeaderMark::more) {
        ui::icons::moreDots(colour, r.x + r.w / 2.0, p.y(r.y + r.h / 2.0) + moreDotsDrop);
    } else {
        const double w = p.width(ui::Font::sans, ui::Weight::regular, addGlyph, glyphSize);
        p.textCentred(ui::Font::sans, ui::Weight::medium, colour, addGlyph, r.x + (r.w - w) / 2.0,
                      r.y + r.h / 2.0, glyphSize);
    }
    paneControl(app, pane, frame, local, label, r, label);
}

void drawGroup(App& app, const ui::Painter& p, const workspace::Workspace& ws, const GroupFrame& group) {
    const ui::theme::Palette& palette = app.ui.palette;
    const Pane* active = ws.pane(group.active);
    if (!active) return;
    const std::optional<ui::PaneId> focusedId = ws.focusedId();
    const bool focusedGroup =
        focusedId && std::find(group.panes.begin(), group.panes.end(), *focusedId) != group.panes.end();
    if (group.opacity < 1) kesto_set_opacity(group.opacity);

    p.fill(palette.panel, group.frame, groupRadius);
    p.stroke(focusedGroup ? ui::fade(palette.accent, focusedOutlineShare) : palette.separator, group.frame,
             groupRadius, focusedGroup ? focusedOutlineWidth : outlineWidth);

    const chrome::HeaderLayout header = chrome::headerLayout(group, ws);
    p.line(palette.separator, header.strip.x, header.strip.y + header.strip.h,
           header.strip.x + header.strip.w, header.strip.y + header.strip.h, headerLineWidth);
    for (const chrome::TabSlot& slot : header.tabs) {
        const Pane* pane = ws.pane(slot.pane);
        if (!pane) continue;
        drawTab(app, p, group.frame, *pane, slot, slot.pane == group.active, focusedGroup);
        attachMenu(app, pane->id, group.frame, action_range::id(action_range::Window::tab),
                   menus::tree(menus::Menu::tab, ws, group, pane->id), PopUp::onSecondaryClick);
    }
    if (header.hidden.w > 0) {
        const Rect& r = header.hidden;
        if (hovered(app, r)) p.fill(ui::fade(palette.subtleFill, hoverShare), r, tabRadius);
        const std::string mark = chrome::hiddenTabsText(header.hiddenCount);
        const double w = p.width(ui::Font::mono, ui::Weight::regular, mark, chrome::tabCodeSize);
        p.textCentred(ui::Font::mono, ui::Weight::medium, palette.accent, mark, r.x + (r.w - w) / 2.0,
                      r.y + r.h / 2.0, chrome::tabCodeSize);
        paneControl(app, group.active, group.frame, action_range::id(action_range::Window::hiddenTabs),
                    hiddenTabsLabel, r, hiddenTabsLabel);
        attachMenu(app, group.active, group.frame, action_range::id(action_range::Window::hiddenTabs),
                   menus::tree(menus::Menu::hiddenTabs, ws, group, group.active), PopUp::onClick);
    }
    if (header.add.w > 0) {
        drawHeaderButton(app, p, group.active, group.frame, action_range::id(action_range::Window::addTab),
                         addTabLabel, HeaderMark::add, header.add);
        attachMenu(app, group.active, group.frame, action_range::id(action_range::Window::addTab),
                   menus::tree(menus::Menu::addTab, ws, group, group.active), PopUp::onClick);
    }
    if (header.options.w > 0) {
        drawHeaderButton(app, p, group.active, group.frame, action_range::id(action_range::Window::dockPane),
                         optionsLabel, HeaderMark::more, header.options);
        attachMenu(app, group.active, group.frame, action_range::id(action_range::Window::dockPane),
                   menus::tree(menus::Menu::options, ws, group, group.active), PopUp::onClick);
    }

    const Rect body = controller::contentRect(group);
    if (body.w > 0 && body.h > 0) {
        pane_actions::bindPane(app, *active);
        const ui::ScopedPane scope{app.ui, active->id, body};
        p.pushOrigin(body);
        drawPanel(app, body.w, body.h);
        p.popOrigin();
    }
    if (group.opacity < 1) kesto_set_opacity(1);
}

void drawDividers(App& app, const ui::Painter& p, const workspace::Layout& layout) {
    const controller::Controller& c = app.panes.controller;
    const std::optional<std::pair<double, double>> pointer = c.hover();
    const workspace::Divider* lit =
        pointer ? controller::dividerAt(layout, pointer->first, pointer->second) : nullptr;
    for (const workspace::Divider& d : layout.dividers) {
        if (&d != lit && !c.resizing()) continue;
        if (&d != lit) continue;
        const bool row = d.direction == workspace::Direction::row;
        const Rect bar = row ? Rect{d.rect.x + d.rect.w / 2 - 1, d.rect.y + gripInset, gripThickness,
                                    std::max(d.rect.h - 2.0 * gripInset, 0.0)}
                             : Rect{d.rect.x + gripInset, d.rect.y + d.rect.h / 2 - 1,
                                    std::max(d.rect.w - 2.0 * gripInset, 0.0), gripThickness};
        p.fill(ui::fade(app.ui.palette.accent, gripShare), bar, 1);
    }
}

void drawArrow(const ui::Painter& p, Rect button, workspace::DockZone zone, Color32 color) {
    const double cx = button.x + button.w / 2, cy = button.y + button.h / 2;
    constexpr double w = arrowWidth, h = arrowHeight;
    if (zone == workspace::DockZone::center) {
        p.stroke(color, {cx - w / 2.0, cy - h / 2.0, w, h}, arrowRadius, centreArrowStroke);
        p.fill(color, {cx - w / 2.0, cy - h / 2.0, w, centreArrowBar}, 1);
        return;
    }
    // A bar on the side the pane would take.
    const Rect box{cx - w / 2.0, cy - h / 2.0, w, h};
    p.stroke(color, box, arrowRadius, arrowStroke);
    switch (zone) {
    case workspace::DockZone::left:
        p.fill(color, {box.x, box.y, w / 2.0, h}, 1);
        break;
    case workspace::DockZone::right:
        p.fill(color, {box.x + w / 2.0, box.y, w / 2.0, h}, 1);
        break;
    case workspace::DockZone::top:
        p.fill(color, {box.x, box.y, w, h / 2.0}, 1);
        break;
    case workspace::DockZone::bottom:
        p.fill(color, {box.x, box.y + h / 2.0, w, h / 2.0}, 1);
        break;
    case workspace::DockZone::center:
        break;
    }
}

void drawDragFeedback(App& app, const ui::Painter& p, const workspace::Workspace& ws,
                      const workspace::Layout& layout) {
    const controller::Controller& c = app.panes.controller;
    const std::optional<ui::PaneId> dragged = c.draggedPane();
    if (!dragged) return;
    const ui::theme::Palette& palette = app.ui.palette;
    const std::optional<controller::DropTarget>& drop = c.drop();
    if (drop && drop->preview.w > 0) {
        p.fill(palette.accentTint, drop->preview, groupRadius);
        p.stroke(palette.accent, drop->preview, groupRadius, previewStroke);
    }
    // The compass's extent, which the dragged title keeps clear of.
    std::optional<Rect> compassArea;
    if (drop && drop->kind == controller::DropTarget::Kind::group) {
        const GroupFrame* group = nullptr;
        for (const GroupFrame& g : layout.groups)
            if (g.frame == drop->group) group = &g;
        if (group) {
            const auto buttons = controller::compass(controller::contentRect(*group));
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const auto zone = static_cast<workspace::DockZone>(i);
                const bool chosen = drop->target != 0 && drop->zone == zone;
                p.fill(chosen ? palette.accent : palette.background, buttons[i], compassRadius);
                p.stroke(palette.accent, buttons[i], compassRadius, 1);
                drawArrow(p, buttons[i], zone, chosen ? palette.background : palette.accent);
                compassArea = compassArea ? ui::united(*compassArea, buttons[i]) : buttons[i];
            }
        }
    }
    if (const std::optional<std::pair<double, double>> at = c.hover()) {
        if (const Pane* pane = ws.pane(*dragged)) {
            const std::string title = controller::title(*pane);
            const double w =
                std::min(p.width(ui::Font::sans, ui::Weight::regular, title, ghostTextSize) + ghostPadding,
                         ghostMaxWidth);
            Rect ghost{at->first + ghostOffsetX, at->second + ghostOffsetY, w, ghostHeight};
            if (compassArea && ui::intersects(ghost, *compassArea))
                ghost.y = compassArea->y + compassArea->h + ghostCompassGap;
            p.fill(ui::fade(palette.panel, ghostShare), ghost, ghostRadius);
            p.stroke(palette.accent, ghost, ghostRadius, 1);
            const chrome::FittedTitle fitted = chrome::fittedTitle(title, w - ghostPadding, ghostTextSize);
            p.textCentred(ui::Font::sans, ui::Weight::medium, palette.text, fitted.text,
                          ghost.x + ghostPadding / 2.0, ghost.y + ghostHeight / 2.0, fitted.size);
        }
    }
}

void drawEmpty(App& app, const ui::Painter& p, double width, double height) {
    constexpr double w = addButtonWidth, h = addButtonHeight;
    const Rect button{(width - w) / 2.0, (height - h) / 2.0, w, h};
    const double shift = ui::draw::buttonFace(app.ui, action_range::id(action_range::Window::addPanel),
                                              ui::draw::ButtonState::normal, button);
    const double tw = p.width(ui::Font::sans, ui::Weight::regular, addPanelLabel, addLabelSize);
    p.textCentred(ui::Font::sans, ui::Weight::semibold, app.ui.palette.text, addPanelLabel,
                  button.x + (w - tw) / 2.0, button.y + h / 2.0 + shift, addLabelSize);
    ui::draw::button(app.ui, ui::surface::workspace, action_range::id(action_range::Window::addPanel),
                     addPanelLabel, ui::style::none, button);
    kesto_control_menu_tree(ui::surface::workspace, action_range::id(action_range::Window::addPanel),
                            workspace::pane_menus::addPanelTree().c_str(), 1);
}

} // namespace

base::Result<workspace::Layout> workspaceLayout(App& app, ui::Rect area) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return base::fail(base::Error::WorkspaceUnavailable);
    DockMotion& motion = app.dockMotion;
    const double now = app.clock.mediaSeconds();
    const bool still = kesto_reduce_motion() != 0 || app.panes.controller.resizing();

    workspace::Layout layout = TRY(ws->layout(area, groupGap));
    base::Hasher hasher;
    if (const std::optional<workspace::NodeIndex> root = ws->tree().root())
        TRY(workspace::dock_motion::hashNode(ws->tree(), *root, hasher));
    const std::uint64_t hash = hasher.value();

    double progress = 1;
    bool settled = still;
    if (motion.shapeHash != hash) {
        const bool hadShape = motion.shapeHash.has_value();
        std::vector<MotionEntry> next;
        next.reserve(layout.groups.size() + layout.groups.size() / leavingRoomDivisor + 1);
        std::uint64_t arrivals = 0;
        for (const GroupFrame& group : layout.groups) {
            MotionEntry entry{.key = smallestPane(group), .displayed = group.frame};
            const auto old = std::find_if(motion.entries.begin(), motion.entries.end(),
                                          [&](const MotionEntry& e) { return e.key == entry.key; });
            if (old != motion.entries.end()) {
                entry.source = old->displayed;
                entry.hasSource = true;
            } else if (hadShape) {
                entry.isNew = true;
                entry.arrival = arrivals++;
            }
            next.push_back(entry);
        }
        motion.entries = std::move(next);
        if (hadShape) {
            motion.startPending = true;
            motion.start.reset();
        }
        motion.shapeHash = hash;
    }
    if (!still) {
        if (motion.startPending) {
            motion.start = now;
            motion.startPending = false;
        }
        progress = motion.start ? std::clamp((now - *motion.start) / motionSeconds, 0.0, 1.0) : 1.0;
        settled = progress >= 1;
    }
    if (settled) {
        motion.settle();
        progress = 1;
    }

    for (std::size_t i = 0; i < layout.groups.size() && i < motion.entries.size(); ++i) {
        GroupFrame& group = layout.groups[i];
        MotionEntry& entry = motion.entries[i];
        if (progress < 1) {
            const double e = ease(std::min(progress / moveShare, 1.0));
            if (entry.hasSource) {
                const Rect& a = entry.source;
                const Rect& b = group.frame;
                group.frame = {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.w + (b.w - a.w) * e,
                               a.h + (b.h - a.h) * e};
            } else if (entry.isNew) {
                const double delay = arrivalDelay + std::min(arrivalStep * static_cast<double>(entry.arrival),
                                                             maxArrivalExtra);
                const double v = ease(std::clamp((progress - delay) / fadeShare, 0.0, 1.0));
                group.opacity = v;
                group.frame.y += (1 - v) * riseUnits;
            }
        }
        entry.displayed = group.frame;
    }
    motion.animating = progress < 1 || app.panes.controller.dragging();
    if (progress < 1) kesto_redraw_after(motionRedrawMilliseconds);
    return layout;
}

void drawWorkspace(App& app, double width, double height) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return;
    const base::Result<workspace::Layout> layout = workspaceLayout(app, {0, 0, width, height});
    if (!layout) {
        app.ui.pendingError.code = layout.error();
        return;
    }
    const ui::Painter p{app.ui};
    if (layout->groups.empty()) {
        drawEmpty(app, p, width, height);
        return;
    }
    for (const GroupFrame& group : layout->groups) drawGroup(app, p, *ws, group);
    drawDividers(app, p, *layout);
    drawDragFeedback(app, p, *ws, *layout);
    // Drawing binds each body's pane; the focused pane is bound again for input.
    pane_actions::bindFocused(app);
}

void drawPanel(App& app, double width, double height) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    const Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    if (!pane) return;
    if (pane->kind == workspace::PaneKind::chart) return chart_pane::draw(app, *pane, width, height);
    if (pane->kind == workspace::PaneKind::help) return help_pane::draw(app, width, height);
    if (pane->kind == workspace::PaneKind::search) return search_pane::draw(app, *pane, width, height);
    if (pane->kind == workspace::PaneKind::book) return panes::book_panel::draw(app, width, height);
    if (pane->kind == workspace::PaneKind::tape) return panes::trade_tape::draw(app, width, height);
    if (monitor_panes::isMonitorPane(*pane)) return monitor_panes::draw(app, *pane, width, height);
    if (panes::live_markets::isLiveMarketsPane(*pane))
        return panes::live_markets::draw(app, *pane, width, height);
    switch (pane->kind) {
    case workspace::PaneKind::markets:
    case workspace::PaneKind::portfolio:
    case workspace::PaneKind::options:
        return crypto::crypto_ui::draw(app, width, height);
    case workspace::PaneKind::volatility:
        return crypto::crypto_ui::volatilityPane(app, *pane, width, height);
    default:
        break;
    }
    if (pane_actions::panelOf(pane->kind) == pane_actions::BoundPanel::congress)
        return congress_draw::draw(app, width, height);
    if (pane->kind == workspace::PaneKind::watchlist)
        return panes::watchlist_panel::watchlist(app, width, height);
    const ui::Painter p{app.ui};
    const workspace::KindInfo& info = workspace::kindInfo(pane->kind);
    std::string label{info.label};
    if (info.showsSecurity && !pane->symbol.empty()) label = pane->symbol + " \u00B7 " + label;
    const double centre = height / 2;
    const double lw = p.width(ui::Font::sans, ui::Weight::regular, label, bodyLabelSize);
    p.textCentred(ui::Font::sans, ui::Weight::semibold, app.ui.palette.secondaryText, label,
                  (width - lw) / 2.0, centre - bodyLabelRise, bodyLabelSize);
    const double nw = p.width(ui::Font::sans, ui::Weight::regular, emptyNote, bodyNoteSize);
    p.textCentred(ui::Font::sans, ui::Weight::regular, app.ui.palette.mutedText, emptyNote,
                  (width - nw) / 2.0, centre + bodyNoteDrop, bodyNoteSize);
}

} // namespace app::workspace_draw
