// The header toolbar (surface 2): the sidebar toggle with the View menu, the market-data and
// trading-environment pills and the command field on the left; the clock, three icon buttons and
// the grid-preset segments on the right. Stateless: everything comes from the application.
#pragma once

#include <string>

namespace app {
struct App;
}

namespace app::header_toolbar {

// Width in points, height in layout units; called inside the surface's frame.
void draw(App& app, double width, double height);

// The View menu of the sidebar toggle, as a menu tree for the native layer.
std::string viewMenu(const App& app);

} // namespace app::header_toolbar
