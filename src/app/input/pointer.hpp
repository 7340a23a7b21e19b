// Pointer events from the native canvases, routed to what lies under the pointer: a core-drawn
// scrollbar, the sidebar, a popout window's pane or the workspace, where the pointer controller
// decides between tab, divider and chart gestures. Also the registry's hit test and pruning.
#pragma once

#include "ui/scrollbars.hpp"
#include "ui/types.hpp"

#include <cstdint>

namespace app {
struct App;
}

namespace app::pointer {

// Kinds: 1 move, 2 leave, 3 scroll, 4 drag, 5 double-click, 6 press, 7 release. Positions in the
// surface's points; for a scroll (dx, dy) are the wheel amounts, for a drag the movement.
void route(App& app, ui::SurfaceId surface, std::int32_t kind, double x, double y, double dx, double dy);
// Whether the point lies on a live scrollbar of the surface.
bool scrollbarHit(App& app, ui::SurfaceId surface, double x, double y);
// A pinch over a chart becomes a vertical scroll of 40 × ln(1 + magnification) layout units.
void magnify(App& app, ui::SurfaceId surface, double x, double y, double magnification);
// Ends a scrollbar drag or forgets a pressed tab; true when there was one.
bool cancelWorkspaceDrag(App& app);

// Whether the region's owner still shows that scrollbar.
bool scrollbarOwnerValid(const App& app, const ui::ScrollbarKey& key);
// Removes the regions whose owners no longer show them, ending a drag of one.
void pruneScrollbars(App& app);

} // namespace app::pointer
