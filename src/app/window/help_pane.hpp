// The help pane: the command reference and the shortcut editor of settings::help_ui in a pane
// body, below its header and beside its scrollbar.
#pragma once

#include "workspace/workspace.hpp"

namespace app {
struct App;
}

namespace app::help_pane {

// Paints the bound help pane's body of that size, layout units.
void draw(App& app, double width, double height);

// The wheel at (x, y) of the workspace surface, layout units: scrolls the help pane whose body is
// there and answers true; false anywhere else. The next frame bounds the offset.
bool wheel(App& app, const workspace::Layout& layout, double x, double y, double dy);

} // namespace app::help_pane
