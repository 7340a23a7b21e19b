// The settings window's layouts section: the grid presets, "Save As" under a typed name, a new
// layout, import and export with an optional path, the layouts folder, and the stored layouts a
// page at a time, each with load, export and delete.
#pragma once

#include "app/input/actions.hpp"
#include "settings/help_draw.hpp"
#include "ui/types.hpp"

namespace app {
struct App;
}

namespace app::layouts_browser {

// The browser's ids, its own and those of layout_actions::layoutAction.
inline constexpr ui::ActionId firstId = actions::range::layoutBrowser.first;
inline constexpr ui::ActionId lastId = actions::range::layoutBrowser.last;

// Lays out (and with the canvas's `draw`, draws) the section from content position y; answers
// the content height.
double draw(App& app, const settings::help_ui::Canvas& canvas, double y);

} // namespace app::layouts_browser
