// Drawing one surface on demand, the frames of the main window's five surfaces, and two helpers
// the painters share: the shortcut tip of a toolbar button and the fading highlight.
#pragma once

#include "settings/preferences.hpp"
#include "ui/types.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::render {

// One frame of a surface: opens it, routes it to its painter when it has a size, turns the
// frame's pending error into the status notice and closes it. Height in points.
void draw(App& app, ui::SurfaceId surface, double width, double height);

// Window, sidebar, header, workspace and watchlist panel, in window points.
using SurfaceLayout = std::array<ui::Rect, 5>;
// Also stores the window size. The sidebar slides in from its edge at full width; the bottom
// 22 + pad / 2 points belong to the status strip.
SurfaceLayout layout(App& app, double width, double height);

// The height of the status strip at the window's bottom, points.
inline constexpr double statusStripHeight = 22;
inline constexpr double sidebarWidth = 232;
// round(6 × UiVerticalScale), halves away from zero.
double pad(double verticalScale);
// round(232 × progress clamped to 0…1).
double sidebarShown(double progress);

inline constexpr std::size_t tipCapacity = 160;
// The label and, when the action has a chord, " (" + its text + ")"; "" when the result and a
// NUL would not fit tipCapacity bytes.
std::string toolbarShortcutTip(const App& app, std::string_view label, settings::Action action);

struct FlashState {
    // Media-clock seconds.
    double now = 0;
    bool reduceMotion = false;
    // Set while a highlight painted here has not finished: the caller asks for redraws.
    bool animating = false;
};
// A highlight over the rectangle (layout units) whose alpha falls from the colour's to 0 between
// start and start + duration (seconds); the native layer animates it when it can.
void flash(App& app, FlashState& state, ui::Color32 color, ui::Rect rect, double radius, double start,
           double duration);

} // namespace app::render
