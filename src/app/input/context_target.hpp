// Whether a secondary click on a canvas opens the chart menu: the chart pane under the point (a
// docked group's active pane or a floating chart's window) must show a plot there with no drawing
// tool armed. A pane that qualifies is focused and bound and recorded as the menu's chart.
#pragma once

#include "ui/types.hpp"

namespace app {
struct App;
}

namespace app::context_target {

// y in surface points (scaled by the UI vertical scale), as the native layer reports them.
bool query(App& app, ui::SurfaceId surface, double x, double y);

} // namespace app::context_target
