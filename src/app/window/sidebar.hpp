// The sidebar surface: refreshes the saved-layouts list, assembles the SidebarModel from the
// application's data (watchlist quotes, saved layouts, the rename under way) and hands it to the
// sidebar painter.
#pragma once

#include "workspace/sidebar_draw.hpp"

#include <cstdint>

namespace app {
struct App;
}

namespace app::sidebar {

// A quote older than this, or this far in the future, is stale; seconds.
inline constexpr std::int64_t staleAfterSeconds = 15;
inline constexpr std::int64_t futureSkewSeconds = 5;
inline constexpr std::size_t layoutShortcuts = 9;

workspace::sidebar_ui::SidebarModel model(App& app);
// Width in points, height in layout units.
void draw(App& app, double width, double height);

} // namespace app::sidebar
