// Floating panes in windows of their own: the mapping from floating panes to popout surfaces,
// kept in step with the workspace after every change, and the reports of the native windows
// (focus, geometry, close). Surface numbers only grow.
#pragma once

#include "app/shell/render.hpp"
#include "base/result.hpp"
#include "ui/frame.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {
struct App;
}

namespace app::popouts {

// The header of a popout window, layout units.
inline constexpr double headerHeight = 28;

struct PopoutRecord {
    ui::PaneId pane = 0;
    // The frame's origin in screen points and the content size in points.
    double x = 0, y = 0, width = 0, height = 0;
    ui::SurfaceId surface = 0;
};

struct State {
    // In the order the windows were opened.
    std::vector<PopoutRecord> records;
    ui::SurfaceId nextSurface = ui::surface::firstPopout;
    // Focus reports caused by opening windows are ignored meanwhile.
    bool reconciling = false;
};

const PopoutRecord* recordOf(const App& app, ui::SurfaceId surface);
PopoutRecord* recordOf(App& app, ui::SurfaceId surface);
const PopoutRecord* recordOfPane(const App& app, ui::PaneId pane);

// Closes the windows of panes that are gone or docked and opens one for every floating pane
// without one. Runs once the native layer is ready and a workspace is loaded.
void reconcilePopouts(App& app);
// Removes the record, drops its surface's controls and closes its window.
void retireFloating(App& app, std::size_t index);
// Every record, as when the workspace is replaced.
void retireAll(App& app);

// Floats the focused pane in a window. `WorkspaceUnavailable`, `NoFocusedPane`, `UnknownPane`,
// `InvalidTree`.
base::Result<void> popFocused(App& app);
// Puts the focused floating pane back into the tree. `WorkspaceUnavailable`, `NoFocusedPane`
// and the errors of Workspace::dockBack.
base::Result<void> dockFocused(App& app);
// Brings the window of the focused pane (or the settings window) to the front.
void raiseFocusedPane(App& app);

// Reports of the native windows.
void windowFocused(App& app, ui::SurfaceId surface);
void windowMoved(App& app, ui::SurfaceId surface, double x, double y, double width, double height);
void windowClosed(App& app, ui::SurfaceId surface);
bool focusedIsChart(App& app);

struct FloatingWindow {
    ui::PaneId pane = 0;
    ui::Rect window;
    // In window coordinates, below the header.
    ui::Rect content;
    ui::SurfaceId surface = 0;
};
std::vector<FloatingWindow> floatingWindows(const App& app);
// Whether a declared control is on a surface that is shown.
bool controlVisible(const App& app, const ui::FrameControl& control, const render::SurfaceLayout& surfaces);

} // namespace app::popouts
