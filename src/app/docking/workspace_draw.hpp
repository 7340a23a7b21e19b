// The docked workspace (surface 3): the group layout with the dock animation, the tab groups'
// chrome, each group's active pane body, the dividers and the feedback of a pane drag.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"
#include "workspace/workspace.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace app {
struct App;
}

namespace app::workspace_draw {

// The dock animation: 0.42 s of media time after the tree's shape changed.
inline constexpr double motionSeconds = 0.42;
inline constexpr double groupGap = 6;
inline constexpr std::uint32_t motionRedrawMilliseconds = 16;

struct MotionEntry {
    // The group's smallest pane id.
    ui::PaneId key = 0;
    // The frame last shown, and where a moving group comes from.
    ui::Rect displayed;
    ui::Rect source;
    bool hasSource = false;
    // Among the groups that appeared in the same change.
    std::uint64_t arrival = 0;
    bool isNew = false;
};

struct DockMotion {
    std::optional<std::uint64_t> shapeHash;
    // One per group of the last layout, in layout order.
    std::vector<MotionEntry> entries;
    // Media-clock seconds.
    std::optional<double> start;
    bool startPending = false;
    // The workspace moves: the animation runs or a pane is being dragged.
    bool animating = false;

    // Ends a running animation at its final frames (a divider drag began).
    void settle() {
        start.reset();
        startPending = false;
    }
};

// The groups and dividers of the workspace laid out in `area` (layout units), with the dock
// animation applied. Errors of Workspace::layout and of hashing the tree.
base::Result<workspace::Layout> workspaceLayout(App& app, ui::Rect area);

// Surface 3: width in points, height in layout units.
void drawWorkspace(App& app, double width, double height);
// The bound pane's body at the current drawing origin; the caller sets the PaneScope.
void drawPanel(App& app, double width, double height);

} // namespace app::workspace_draw
