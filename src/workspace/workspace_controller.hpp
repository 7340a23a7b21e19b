// The workspace's pointer controller and what it and the painters read off panes and laid-out
// groups: a pane's function code and title, a group's content rectangle and the group under a
// point.
//
// Gestures: a press on a tab (or a group header's empty part) focuses the pane; dragging it more
// than dragThreshold points picks it up. Over a group a compass offers its centre (add as a tab)
// and four arrows (split that side); near the docked area's edge the pane splits the whole area.
// A release drops it where the preview showed; cancel() drops nothing. Dividers drag to resize
// and a double-click on one shares its split evenly.
#pragma once

#include "ui/types.hpp"
#include "workspace/pane.hpp"
#include "workspace/tree.hpp"
#include "workspace/workspace.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace workspace::workspace_controller {

// Height of a group's tab strip, layout units.
inline constexpr double tabHeaderHeight = 26;
// Groups at most this opaque are fading in and take no pointer.
inline constexpr double minHitOpacity = 0.01;

// The function code of the pane's kind, and for a portfolio pane of its view ("POS", "ORD").
std::string_view code(const Pane& pane);
// The pane's custom title when set; else its panel name, after its symbol for a pane that shows a
// security ("BTCUSD · Chart · 1D" for a chart, with its interval), and for a portfolio pane
// followed by its view ("Portfolio · Positions").
std::string title(const Pane& pane);
// The group's frame inset by 1 on every side, less the tab strip at its top.
ui::Rect contentRect(const GroupFrame& group);
// The topmost group whose frame holds the point (half-open bounds), skipping groups whose
// opacity is at most minHitOpacity; null when there is none.
const GroupFrame* groupAt(const Layout& layout, double x, double y);

inline constexpr double dragThreshold = 5;
// A drop this close to the docked area's edge splits the whole area, layout units.
inline constexpr double edgeBand = 22;
// Compass buttons: squares of this side, this far apart from the centre one.
inline constexpr double compassButton = 34;
inline constexpr double compassSpacing = 40;
// Dividers take presses this far beyond their gap.
inline constexpr double dividerSlop = 2;

// Where a dragged pane would land.
struct DropTarget {
    enum class Kind { group, edge };
    Kind kind = Kind::group;
    DockZone zone = DockZone::center;
    // The pane docked beside (Kind::group).
    PaneId target = 0;
    // The group under the pointer (Kind::group), for the compass.
    ui::Rect group;
    // The area the pane would take.
    ui::Rect preview;
};

// The compass of a group: the centre and the four arrows, in zone order (center, left, right,
// top, bottom).
std::array<ui::Rect, 5> compass(const ui::Rect& content);

struct ChartEvent {
    ui::PointerKind kind = ui::PointerKind::move;
    // Relative to the pane's content rectangle.
    double x = 0, y = 0, dx = 0, dy = 0;
};

struct ControllerOutcome {
    PaneId pane = 0;
    ChartEvent chart;
    // The event belongs to the pane's chart.
    bool forwardToChart = false;
    bool layoutChanged = false;
    Error error = Error::none;
};

class Controller {
public:
    ControllerOutcome event(Workspace& workspace, const Layout& layout, ui::PointerKind kind, double x,
                            double y, double dx, double dy);
    ui::Cursor cursor(const Layout& layout, double x, double y) const;

    bool gestureInProgress() const { return pressed_.has_value() || resize_.has_value(); }
    bool resizing() const { return resize_.has_value(); }
    bool dragging() const { return pressed_ && pressed_->dragging; }
    bool hasPressedTab() const { return pressed_.has_value(); }
    // The pane being dragged, and where it would land now.
    std::optional<PaneId> draggedPane() const {
        return dragging() ? std::optional{pressed_->pane} : std::nullopt;
    }
    const std::optional<DropTarget>& drop() const { return drop_; }
    // The pointer's last position, when it is over the workspace.
    const std::optional<std::pair<double, double>>& hover() const { return hover_; }

    // Forgets the press, the drag and the resize; nothing is dropped.
    void cancel();
    void clearHover() { hover_.reset(); }

private:
    struct Press {
        PaneId pane = 0;
        double x = 0, y = 0;
        bool dragging = false;
    };
    struct Resize {
        NodeIndex split = 0;
        Direction direction = Direction::row;
        // Where the split's area starts along the direction, and its extent less the gap.
        double origin = 0;
        double span = 0;
        // The pointer's distance from the divider's leading edge at the press.
        double grab = 0;
    };

    std::optional<DropTarget> dropAt(const Workspace& workspace, const Layout& layout, double x,
                                     double y) const;
    ControllerOutcome press(Workspace& workspace, const Layout& layout, double x, double y);
    ControllerOutcome release(Workspace& workspace);

    std::optional<Press> pressed_;
    std::optional<Resize> resize_;
    std::optional<DropTarget> drop_;
    std::optional<std::pair<double, double>> hover_;
};

// The divider under a point, with dividerSlop on both sides.
const Divider* dividerAt(const Layout& layout, double x, double y);

} // namespace workspace::workspace_controller
