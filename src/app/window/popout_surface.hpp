// A popout window's surface: the 28-unit header with the pane's link dot, function code, title
// and "Dock Pane" button, then the pane's body.
#pragma once

#include "app/input/actions.hpp"
#include "app/window/popouts.hpp"

namespace app {
struct App;
}

namespace app::popout_surface {

inline constexpr std::string_view dockLabel = "Dock Pane";
inline constexpr std::string_view dockTip = "Return this pane to the main window";

// Width in points, height in layout units; the record takes the window's content size.
void draw(App& app, popouts::PopoutRecord& record, double width, double height);

} // namespace app::popout_surface
