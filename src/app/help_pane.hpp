// The help pane: the command reference and the shortcut editor of settings::help_ui in a pane
// body, below its header and beside its scrollbar.
#pragma once

namespace app {
struct App;
}

namespace app::help_pane {

// Paints the bound help pane's body of that size, layout units.
void draw(App& app, double width, double height);

} // namespace app::help_pane
